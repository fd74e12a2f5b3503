// OSC taken without loss: bursts of N messages (an address and a float) sent to the port over
// 127.0.0.1 between two frames, then taken as a frame starts: the counter "taken" is the share
// that arrived; and the time a frame takes to read a burst of 1,000.

#include "osc/osc_port.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Sends `count` messages to `port` of 127.0.0.1.
static void SendBurst(int port, int count)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    OscMessage message;
    message.address = "/fader/1";
    message.arguments.resize(1);
    message.arguments[0].kind = OscArgument::kNumber;
    message.arguments[0].number = 0.5;
    std::vector<unsigned char> packet = WriteOscMessage(message);
    for (int i = 0; i < count; i++)
        sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(fd);
}

static void BM_OscBurstTakenInAFrame(benchmark::State& state)
{
    const int port = 47000 + static_cast<int>(getpid() % 1000);
    std::string error;
    if (!ListenOsc(port, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto count = static_cast<int>(state.range(0));
    double taken = 0, sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SendBurst(port, count);
        state.ResumeTiming();
        TakeOscMessages();
        taken += static_cast<double>(FrameOscMessages().size());
        sent += count;
    }
    state.counters["taken"] = taken / sent;
    CloseOsc();
}
BENCHMARK(BM_OscBurstTakenInAFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
