// What each output plays, through WASAPI's loopback: the active outputs by name, and a thread per
// open loopback that polls its packets, mixes them down to mono and brings them to our rate.

#include "platform/win32_loopback.h"

#include "platform/mono_samples.h"
#include "platform/win32_text.h"

#include <initguid.h>

#include <audioclient.h>
#include <functiondiscoverykeys_devpkey.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

const char kLoopbackSuffix[] = " (loopback)";

// How much the system buffers for us (in units of 100 ns), and how often the thread looks.
const REFERENCE_TIME kBufferTime = 2000000;
const DWORD kPollMilliseconds = 5;
// Without packets for this long, the output is silent (WASAPI sends none then).
const auto kSilentAfter = std::chrono::milliseconds(40);

namespace {

// A COM interface released when it goes.
template <typename T>
struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef()
    {
        if (p)
            p->Release();
    }
    void** Out() { return reinterpret_cast<void**>(&p); }
};

// COM on the calling thread while the object lives, in whatever mode the thread already has.
struct ComUse {
    HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~ComUse()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
};

SampleKind KindOf(const WAVEFORMATEX& format)
{
    WORD tag = format.wFormatTag;
    // An extensible format's subtype GUID begins with the plain format's tag.
    if (tag == WAVE_FORMAT_EXTENSIBLE)
        tag = static_cast<WORD>(reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat.Data1);
    if (tag == WAVE_FORMAT_IEEE_FLOAT && format.wBitsPerSample == 32)
        return SampleKind::kFloat32;
    if (tag == WAVE_FORMAT_PCM && format.wBitsPerSample == 16)
        return SampleKind::kInt16;
    if (tag == WAVE_FORMAT_PCM && format.wBitsPerSample == 32)
        return SampleKind::kInt32;
    return SampleKind::kNone;
}

std::string FriendlyName(IMMDevice* device)
{
    ComRef<IPropertyStore> properties;
    if (FAILED(device->OpenPropertyStore(STGM_READ, &properties.p)))
        return {};
    PROPVARIANT value;
    PropVariantInit(&value);
    std::string name;
    if (SUCCEEDED(properties.p->GetValue(PKEY_Device_FriendlyName, &value)) &&
        value.vt == VT_LPWSTR)
        name = Narrow(value.pwszVal);
    PropVariantClear(&value);
    return name;
}

// Calls `each` with every active output and its loopback's name, until it returns false.
void ForEachOutput(const std::function<bool(IMMDevice*, const std::string&)>& each)
{
    ComRef<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator), enumerator.Out())))
        return;
    ComRef<IMMDeviceCollection> outputs;
    UINT count = 0;
    if (FAILED(enumerator.p->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &outputs.p)) ||
        FAILED(outputs.p->GetCount(&count)))
        return;
    for (UINT i = 0; i < count; i++) {
        ComRef<IMMDevice> device;
        if (FAILED(outputs.p->Item(i, &device.p)))
            continue;
        std::string name = FriendlyName(device.p);
        if (!name.empty() && !each(device.p, name + kLoopbackSuffix))
            return;
    }
}

// One output's loopback stream, opened and used on its thread.
struct CaptureStream {
    ComRef<IAudioClient> client;
    ComRef<IAudioCaptureClient> capture;
    WAVEFORMATEX* format = nullptr;
    SampleKind kind = SampleKind::kNone;
    std::vector<float> mono, converted;  // the samples of a packet or a silence, kept for the next
    ~CaptureStream()
    {
        if (client.p)
            client.p->Stop();
        CoTaskMemFree(format);
    }
};

// Opens loopback `name` into `stream`: empty, or what failed.
std::string OpenStream(const std::string& name, CaptureStream& stream)
{
    ComRef<IMMDevice> output;
    ForEachOutput([&](IMMDevice* device, const std::string& each) {
        if (each != name)
            return true;
        device->AddRef();
        output.p = device;
        return false;
    });
    if (!output.p)
        return "there is no output for \"" + name + "\"";
    HRESULT result = output.p->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                        stream.client.Out());
    if (SUCCEEDED(result))
        result = stream.client.p->GetMixFormat(&stream.format);
    if (SUCCEEDED(result)) {
        stream.kind = KindOf(*stream.format);
        if (stream.kind == SampleKind::kNone)
            return "the output's samples are in a format not read here";
        result = stream.client.p->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK,
                                             kBufferTime, 0, stream.format, nullptr);
    }
    // A system without loopbacks (Wine) may open the output and then refuse to capture it.
    if (SUCCEEDED(result) &&
        FAILED(stream.client.p->GetService(__uuidof(IAudioCaptureClient), stream.capture.Out())))
        return "this system gives no loopback of the output";
    if (SUCCEEDED(result))
        result = stream.client.p->Start();
    if (FAILED(result)) {
        char code[16];
        snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(result));
        return "the output's loopback cannot be opened (error 0x" + std::string(code) + ")";
    }
    return {};
}

}  // namespace

struct Loopback {
    std::thread thread;
    std::atomic<bool> stop{false};
};

std::vector<std::string> LoopbackNames()
{
    ComUse com;
    std::vector<std::string> names;
    ForEachOutput([&](IMMDevice*, const std::string& name) {
        names.push_back(name);
        return true;
    });
    return names;
}

// Takes every packet waiting into `queue`: whether there was one.
static bool TakePackets(CaptureStream& stream, RateChange& rate_change, SampleQueue& queue)
{
    bool took = false;
    UINT32 frames = 0;
    while (SUCCEEDED(stream.capture.p->GetNextPacketSize(&frames)) && frames > 0) {
        BYTE* data = nullptr;
        DWORD flags = 0;
        if (FAILED(stream.capture.p->GetBuffer(&data, &frames, &flags, nullptr, nullptr)))
            break;
        if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
            stream.mono.assign(frames, 0.0f);
        else
            Mixdown(data, frames, stream.format->nChannels, stream.kind, stream.mono);
        stream.capture.p->ReleaseBuffer(frames);
        rate_change.Convert(stream.mono, stream.converted);
        queue.Push(stream.converted.data(), stream.converted.size());
        took = true;
    }
    return took;
}

static void Capture(Loopback* loopback, std::string name, int rate, SampleQueue* queue,
                    std::promise<std::string> opened)
{
    ComUse com;
    CaptureStream stream;
    std::string error = OpenStream(name, stream);
    opened.set_value(error);
    if (!error.empty())
        return;
    RateChange rate_change(stream.format->nSamplesPerSec, rate);
    auto heard_until = std::chrono::steady_clock::now();
    while (!loopback->stop) {
        Sleep(kPollMilliseconds);
        auto now = std::chrono::steady_clock::now();
        if (TakePackets(stream, rate_change, *queue)) {
            heard_until = now;
        } else if (now - heard_until > kSilentAfter) {
            // A silent output sends nothing: its silence is what the listener hears.
            stream.converted.assign(static_cast<size_t>(
                rate * std::chrono::duration<double>(now - heard_until).count()), 0.0f);
            queue->Push(stream.converted.data(), stream.converted.size());
            heard_until = now;
        }
    }
}

Loopback* OpenLoopback(const std::string& name, int rate, SampleQueue& queue, std::string& error)
{
    auto* loopback = new Loopback;
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    loopback->thread = std::thread(Capture, loopback, name, rate, &queue, std::move(opened));
    error = result.get();
    if (error.empty())
        return loopback;
    CloseLoopback(loopback);
    return nullptr;
}

void CloseLoopback(Loopback* loopback)
{
    loopback->stop = true;
    loopback->thread.join();
    delete loopback;
}
