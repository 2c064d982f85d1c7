// The network helper's request and answer lines: what it takes, what it refuses and why.

#include <gtest/gtest.h>

#include "pcnet/probe_request.h"

using namespace qarvel;

namespace {

// Stands in for the lookup of real adapters. A well-formed name it does not know, such as eth9,
// gives "no such adapter", while "../x" gives "not an adapter name", so the reason for bad form
// comes before the one for a missing adapter.
bool OnlyPc0(const std::string& name) {
    return name == "pc0";
}

}  // namespace

// Each request is formatted to a line and parsed back, and an empty string from the parser means
// it was taken.
TEST(ProbeRequest, WhatTheWizardSendsIsTakenAsSent) {
    // Every number here sits at an end of its range: count 20, time-out 5000, TOS 255 and size
    // 1472 at the top, TTL 1 at the bottom. The refusal table below tries the values one step
    // further: 21, 5001, 256, 1473 and TTL 0.
    ProbeRequest extreme = EchoRequest("60.8.1.7", 20);
    extreme.timeoutMs = 5000;
    extreme.ttl = 1;
    extreme.tos = 255;
    extreme.payloadSize = 1472;
    extreme.dontFragment = true;
    const ProbeRequest requests[] = {
        CheckRequest(),
        DiscoverRequest("pc0"),
        DiscoverRequest(""),
        DhcpProbeRequest("pc0"),
        EchoRequest("192.168.123.254", 4),
        extreme,
    };
    for (const auto& sent : requests) {
        const std::string line = FormatProbeRequest(sent);
        SCOPED_TRACE(line);
        // A new object each time, because a line such as "discover -" carries no echo fields.
        // Those can match only if the defaults left after parsing agree with the defaults of the
        // function that built the request.
        ProbeRequest taken;
        EXPECT_EQ(ParseProbeRequest(line, taken, OnlyPc0), "");
        EXPECT_EQ(taken.kind, sent.kind);
        EXPECT_EQ(taken.adapter, sent.adapter);
        EXPECT_EQ(taken.address, sent.address);
        EXPECT_EQ(taken.count, sent.count);
        EXPECT_EQ(taken.timeoutMs, sent.timeoutMs);
        EXPECT_EQ(taken.ttl, sent.ttl);
        EXPECT_EQ(taken.tos, sent.tos);
        EXPECT_EQ(taken.payloadSize, sent.payloadSize);
        EXPECT_EQ(taken.dontFragment, sent.dontFragment);
    }
    // The dash stands for an empty adapter name. Without it the line would end in a space, which
    // the parser refuses as not plain words.
    EXPECT_EQ(FormatProbeRequest(DiscoverRequest("")), "discover -");
    // After the address come count 2, time-out 1000 ms, TTL 128, TOS 0, size 18 and the
    // don't-fragment flag 0. The parser tells the fields apart by position alone.
    EXPECT_EQ(FormatProbeRequest(EchoRequest("10.0.0.1", 2)), "echo 10.0.0.1 2 1000 128 0 18 0");
}

// The reason is compared word for word, so rewording a message in the parser means changing this
// table too. A number in the wrong form, such as 01 or 0100, gets the out-of-range reason of its
// field although its value would fit.
TEST(ProbeRequest, AnythingElseIsRefusedWithItsReason) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"discover eth9", "no such adapter"},
        {"discover ../x", "not an adapter name"},
        {"discover a-name-of-16-bytes", "not an adapter name"},
        {"discover", "discover takes one adapter name or -"},
        {"dhcp-probe pc0 pc0", "dhcp-probe takes one adapter name or -"},
        {"echo ::1 1 1000 128 0 18 0", "not a host's IPv4 address"},
        {"echo router.lan 1 1000 128 0 18 0", "not a host's IPv4 address"},
        {"echo 255.255.255.255 1 1000 128 0 18 0", "not a host's IPv4 address"},
        {"echo 192.168.123.255 1 1000 128 0 18 0", "not a host's IPv4 address"},
        {"echo 224.0.0.1 1 1000 128 0 18 0", "not a host's IPv4 address"},
        {"echo 0.0.0.0 1 1000 128 0 18 0", "not a host's IPv4 address"},
        {"echo 010.0.0.1 1 1000 128 0 18 0", "not a host's IPv4 address"},
        {"echo 10.0.0.1 0 1000 128 0 18 0", "count out of range (1 to 20)"},
        {"echo 10.0.0.1 21 1000 128 0 18 0", "count out of range (1 to 20)"},
        {"echo 10.0.0.1 -1 1000 128 0 18 0", "count out of range (1 to 20)"},
        {"echo 10.0.0.1 1 5001 128 0 18 0", "time-out out of range (1 to 5000 ms)"},
        {"echo 10.0.0.1 1 1000 0 0 18 0", "TTL out of range (1 to 255)"},
        {"echo 10.0.0.1 1 1000 128 256 18 0", "TOS out of range (0 to 255)"},
        {"echo 10.0.0.1 1 1000 128 0 1473 0", "size out of range (0 to 1472 bytes)"},
        {"echo 10.0.0.1 1 1000 128 0 18 2", "don't-fragment flag not 0 or 1"},
        {"echo 10.0.0.1 1 1000 128 0 18 -1", "don't-fragment flag not 0 or 1"},
        // Only the canonical number: what the wizard writes is all the helper takes.
        {"echo 192.168.123.254 1 0100 64 0 18 0", "time-out out of range (1 to 5000 ms)"},
        {"echo 10.0.0.1 01 1000 128 0 18 0", "count out of range (1 to 20)"},
        {"echo 10.0.0.1 1 1000 128 00 18 0", "TOS out of range (0 to 255)"},
        {"echo 10.0.0.1 1 1000 128 0 18",
         "echo takes an address, a count, a time-out, a TTL, a TOS, a size and a don't-fragment "
         "flag"},
        {"check now", "check takes nothing more"},
        {"check ", "the request is not plain words"},
        {" check", "the request is not plain words"},
        {"discover  pc0", "the request is not plain words"},
        {"discover\tpc0", "the request is not plain words"},
        {"", "the request is not plain words"},
        {"send 255.255.255.255 67", "unknown request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProbeRequest request;
        EXPECT_EQ(ParseProbeRequest(c.line, request, OnlyPc0), c.why);
    }
    ProbeRequest request;
    // The limit itself is already too long: the longest line taken has kMaxProbeLine - 1
    // characters. The length reason also comes before "unknown request", which a row of x would
    // otherwise earn.
    EXPECT_EQ(ParseProbeRequest(std::string(kMaxProbeLine, 'x'), request, OnlyPc0),
              "the request is too long");
    // The explicit length 6 keeps the NUL in the string. Without it the string would end at
    // "check", which is a valid request.
    EXPECT_EQ(ParseProbeRequest(std::string("check\0", 6), request, OnlyPc0),
              "the request is not plain words");
}

// An answer must match its form exactly: refused needs a reason after it, reply takes nothing
// more, udp comes before icmp, and capitals count.
TEST(ProbeRequest, Answers) {
    const struct {
        const char* line;
        ProbeAnswerKind kind;
    } cases[] = {
        {"silent", ProbeAnswerKind::Silent},
        {"answered", ProbeAnswerKind::Answered},
        {"ready", ProbeAnswerKind::Ready},
        {"reply", ProbeAnswerKind::Reply},
        {"no-reply", ProbeAnswerKind::NoReply},
        {"reply now", ProbeAnswerKind::Invalid},
        {"found 192.168.123.254", ProbeAnswerKind::Found},
        {"found 192.168.123", ProbeAnswerKind::Invalid},
        {"found", ProbeAnswerKind::Invalid},
        {"may udp=yes icmp=no", ProbeAnswerKind::May},
        {"may udp=maybe icmp=no", ProbeAnswerKind::Invalid},
        {"may icmp=no udp=yes", ProbeAnswerKind::Invalid},
        {"refused no such adapter", ProbeAnswerKind::Refused},
        {"failed could not bind UDP port 68", ProbeAnswerKind::Failed},
        {"refused", ProbeAnswerKind::Invalid},
        {"", ProbeAnswerKind::Invalid},
        {"Reply", ProbeAnswerKind::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseProbeAnswer(c.line).kind, c.kind);
    }
    const ProbeAnswer found = ParseProbeAnswer("found 192.168.123.254");
    // The address is held as bytes in written order, index 0 being the leftmost number.
    EXPECT_EQ(found.address[0], 192);
    EXPECT_EQ(found.address[3], 254);
    const ProbeAnswer may = ParseProbeAnswer("may udp=yes icmp=no");
    // The two flags have opposite values in this line, so a parser that swapped them would fail
    // here.
    EXPECT_TRUE(may.udp);
    EXPECT_FALSE(may.icmp);
    EXPECT_EQ(ParseProbeAnswer("refused no such adapter").why, "no such adapter");
}
