// CPU the HTTP client spends collecting a 64 KiB reply that comes in 670 pieces, against a
// bare recv loop collecting the same pieces from the same writer. The two alternate; the
// report is the median of each and of their ratio. Needs no network: the peer is one end of
// a socket pair.
// Run it: build/bin/tcp_receive_bench [RUNS]

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/bench_stats.h"
#include "router/tcp_client.h"

namespace {

constexpr int kPieces = 670;
constexpr std::size_t kReply = qarvel::kMaxReply;

double ThreadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// Writes the reply in kPieces pieces, each after the reader has had time to take the last.
void Write(int fd) {
    const std::string reply(kReply, 'x');
    const std::size_t piece = (kReply + kPieces - 1) / kPieces;
    for (std::size_t at = 0; at < kReply; at += piece) {
        send(fd, reply.data() + at, std::min(piece, kReply - at), MSG_NOSIGNAL);
        usleep(100);
    }
    close(fd);
}

// The reader's CPU time in microseconds for one reply; read is the collecting loop.
template <class Read>
double Measure(Read read) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    std::thread writer(Write, fds[1]);
    const double start = ThreadCpuMicroseconds();
    const std::size_t got = read(fds[0]);
    const double spent = ThreadCpuMicroseconds() - start;
    writer.join();
    if (got != kReply) std::abort();
    return spent;
}

std::size_t ReadWithClient(int fd) {
    qarvel::TcpClient client;
    client.socketHandle = fd;  // the client closes it
    std::string reply;
    client.ReceiveAll(5, 0, reply);
    return reply.size();
}

std::size_t ReadBare(int fd) {
    static char buffer[kReply];
    std::size_t length = 0;
    for (ssize_t n; length < kReply && qarvel::WaitForSocket(fd, false, 5, 0) &&
                    (n = recv(fd, buffer + length, kReply - length, 0)) > 0;)
        length += static_cast<std::size_t>(n);
    std::string reply(buffer, length);
    close(fd);
    return reply.size();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    std::vector<double> client, bare, ratios;
    for (int i = 0; i < runs; ++i) {
        client.push_back(Measure(ReadWithClient));
        bare.push_back(Measure(ReadBare));
        ratios.push_back(client.back() / bare.back());
    }
    using qarvel::bench::Median;
    std::printf(
        "64 KiB reply in %d pieces: client %.0f us CPU, bare recv loop %.0f us, ratio %.2f "
        "(medians of %d)\n",
        kPieces, Median(client), Median(bare), Median(ratios), runs);
    return 0;
}
