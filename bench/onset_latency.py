#!/usr/bin/env python3
"""The time from a click heard to the update that reports its onset, on a PulseAudio null sink.

build/demohost listens to the sink's monitor and prints a line from each update that sees an
onset. This script plays CLICKS clicks (default 40) into the sink, 0.5 to 0.7 s apart, through a
stream of its own, and dates each click's first sample by the stream's latency when it was
written: when the sink plays it. Each click's figure is the time from then to the first onset line
read after it; every figure is shown beside the median and the maximum, with the clicks that gave
no line and the lines that no click explains. Run from the repository root after building, under a
display: xvfb-run -a bench/onset_latency.py
"""
import ctypes, math, os, random, shutil, statistics, subprocess, sys, tempfile, threading, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
clicks = int(os.environ.get("CLICKS", "40"))
rate = 44100
pulse_dir = os.path.join(root, "build", "pulse")
subprocess.run([os.path.join(root, "tests", "pulse.sh"), "start", pulse_dir], check=True)
os.environ["XDG_RUNTIME_DIR"] = os.path.realpath(pulse_dir)

work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, "res"))
with open(os.path.join(work, "res", "main.lua"), "w") as script:
    script.write("""
local host = require "demohost"
function initialize()
    OpenWindow(160, 120, "onsets")
    print("listening", host.listen("Monitor"))
end
function update()
    if host.onsets() > 0 then print("onset") end
end
""")
demo = subprocess.Popen([os.path.join(root, "build", "demohost")], cwd=work,
                        stdout=subprocess.PIPE, text=True)
onset_times = []
listening = threading.Event()


def read_lines():
    for line in demo.stdout:
        if line.startswith("listening"):
            print(line.strip())
            listening.set()
        elif line.strip() == "onset":
            onset_times.append(time.monotonic())


threading.Thread(target=read_lines, daemon=True).start()


class SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class BufferAttr(ctypes.Structure):
    _fields_ = [(name, ctypes.c_uint32)
                for name in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]


pulse = ctypes.CDLL("libpulse-simple.so.0")
pulse.pa_simple_new.restype = ctypes.c_void_p
pulse.pa_simple_get_latency.restype = ctypes.c_uint64
pulse.pa_simple_get_latency.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
pulse.pa_simple_write.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                  ctypes.POINTER(ctypes.c_int)]
error = ctypes.c_int(0)
# Float samples, one channel; about 20 ms held ahead, so that writes pace the script.
sample_format = SampleSpec(5, rate, 1)
attr = BufferAttr(0xFFFFFFFF, 882 * 4, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
player = pulse.pa_simple_new(None, b"onset-latency", 1, None, b"clicks", ctypes.byref(sample_format), None,
                             ctypes.byref(attr), ctypes.byref(error))
if not player:
    sys.exit("onset_latency.py: no playback stream (error %d)" % error.value)

chunk = 441
silence = (ctypes.c_float * chunk)()
click = (ctypes.c_float * 2000)(*[0.8 * math.exp(-i / 300) * math.sin(2 * math.pi * 1000 * i / rate)
                                  for i in range(2000)])


def write(samples):
    """Writes the samples; when their first one will be heard on the sink."""
    pulse.pa_simple_write(player, samples, ctypes.sizeof(samples), ctypes.byref(error))
    written = time.monotonic()
    latency = pulse.pa_simple_get_latency(player, ctypes.byref(error)) / 1e6
    return written + latency - len(samples) / rate


if not listening.wait(20):
    sys.exit("onset_latency.py: demohost did not start listening")
# Two seconds of silence first: the detector's sense of the room.
for _ in range(200):
    write(silence)
heard = []
for _ in range(clicks):
    heard.append(write(click))
    for _ in range(int((0.5 + random.uniform(0, 0.2) - 2000 / rate) * rate / chunk)):
        write(silence)
for _ in range(50):
    write(silence)
demo.terminate()
demo.wait()
shutil.rmtree(work)
subprocess.run([os.path.join(root, "tests", "pulse.sh"), "stop", pulse_dir], check=True)

figures, explained = [], set()
for at in heard:
    after = [t for t in onset_times if at <= t < at + 0.4]
    if after:
        figures.append((after[0] - at) * 1000)
        explained.update(after)
print("click heard to the update that reports it, ms: " +
      " ".join("%.1f" % f for f in figures))
if not figures:
    sys.exit("onset_latency.py: no click was reported")
print("median %.1f ms, min %.1f, max %.1f; %d of %d clicks reported, %d onset lines besides"
      % (statistics.median(figures), min(figures), max(figures), len(figures), clicks,
         len(onset_times) - len(explained)))
