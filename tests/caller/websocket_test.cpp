// A web page's caller over a WebSocket: the handshake as browsers and web terminals send it and as
// it comes wrong; the frames as the framing takes and answers them; and the service on its telnet
// port taking both kinds of caller, with the echoing stand-in call.
#include <gtest/gtest.h>

#include "host/caller/websocket_framing.h"
#include "host/caller/websocket_handshake.h"
#include "service_process.h"
#include "telnet_test_client.h"
#include "websocket_test_client.h"

namespace {

const int Wait = 20000;

std::string Request(const std::string& headers, const std::string& requestLine = "GET /chat HTTP/1.1") {
  return requestLine + "\r\nHost: board.example\r\n" + headers + "\r\n";
}

const std::string Upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n";
const std::string Key = std::string("Sec-WebSocket-Key: ") + SampleKey + "\r\n";

TEST(WebSocketHandshake, AsBrowsersSendItAndAsItComesWrong) {
  struct Case {
    const char* name;
    std::string request;
    bool accepted;
    const char* protocol;  // accepted: the one named in the answer
    const char* error;     // refused: part of the reason
  };
  const Case cases[] = {
      {"xterm.js's socket, no subprotocol", Request(Upgrade + Key), true, "", ""},
      {"fTelnet's", Request(Upgrade + Key + "Sec-WebSocket-Protocol: binary, base64\r\n"), true, "binary", ""},
      {"the published telnet one, among others",
       Request(Upgrade + Key + "Sec-WebSocket-Protocol: chat, telnet.mudstandards.org\r\n"), true,
       "telnet.mudstandards.org", ""},
      {"the first of ours offered", Request(Upgrade + Key + "Sec-WebSocket-Protocol: binary\r\nSec-WebSocket-Protocol: telnet\r\n"),
       true, "binary", ""},
      {"header names in any case, Connection with keep-alive",
       Request("upgrade: WebSocket\r\nconnection: keep-alive, Upgrade\r\nsec-websocket-version: 13\r\n" + Key), true, "", ""},
      {"no key", Request(Upgrade), false, "", "no Sec-WebSocket-Key"},
      {"a key of 8 bytes", Request(Upgrade + "Sec-WebSocket-Key: AQIDBAUGBwg=\r\n"), false, "", "no Sec-WebSocket-Key"},
      {"two keys", Request(Upgrade + Key + Key), false, "", "no Sec-WebSocket-Key"},
      {"version 8", Request("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 8\r\n" + Key), false, "",
       "a Sec-WebSocket-Version other than 13"},
      {"no version", Request("Upgrade: websocket\r\nConnection: Upgrade\r\n" + Key), false, "", "no Sec-WebSocket-Version"},
      {"no upgrade", Request("Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n" + Key), false, "", "no Upgrade"},
      {"a plain page request", Request("Accept: text/html\r\n"), false, "", "no Upgrade"},
      {"HTTP/1.0", Request(Upgrade + Key, "GET / HTTP/1.0"), false, "", "not a GET of HTTP/1.1"},
      {"only others' subprotocols", Request(Upgrade + Key + "Sec-WebSocket-Protocol: chat, mqtt\r\n"), false, "",
       "none of the subprotocols"},
      {"a header line without a colon", Request(Upgrade + Key + "nonsense\r\n"), false, "", "malformed"},
      {"longer than taken", Request(Upgrade + Key + "X-Padding: " + std::string(9000, 'a') + "\r\n"), false, "",
       "longer than 8192"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocketHandshake handshake = ReadWebSocketHandshake(c.request);
    ASSERT_NE(int(handshake.state), int(WebSocketHandshake::State::NeedMore));
    EXPECT_EQ(handshake.state == WebSocketHandshake::State::Accepted, c.accepted) << handshake.error;
    if (c.accepted) {
      EXPECT_EQ(handshake.length, c.request.size());
      EXPECT_EQ(handshake.protocol, c.protocol);
      EXPECT_NE(handshake.response.find(std::string("\r\nSec-WebSocket-Accept: ") + SampleAccept + "\r\n"), std::string::npos)
          << handshake.response;
      EXPECT_EQ(handshake.response.find("Sec-WebSocket-Protocol") != std::string::npos, *c.protocol != '\0');
    } else {
      EXPECT_EQ(handshake.response.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << handshake.response;
      EXPECT_NE(handshake.error.find(c.error), std::string::npos) << handshake.error;
    }
  }
  EXPECT_EQ(int(ReadWebSocketHandshake(Request(Upgrade + Key).substr(0, 40)).state),
            int(WebSocketHandshake::State::NeedMore));
  EXPECT_EQ(WebSocketAccept(SampleKey), SampleAccept);
}

// What the framing makes of a client's frames: the stream's bytes, its own answers, its end.
TEST(WebSocketFraming, TakesAndAnswersTheClientsFrames) {
  struct Case {
    const char* name;
    std::string frames;
    const char* stream;
    int replyOpcode;  // 0: no reply
    int closeCode;    // of the reply, for a close; -1 a close without a code
    bool ended;
  };
  const std::string big(200, 'p');
  const Case cases[] = {
      {"a binary message", ClientFrame(2, "hi\xff\xff"), "hi\xff\xff", 0, 0, false},
      {"a text message: its bytes are the stream's", ClientFrame(1, "x\r"), "x\r", 0, 0, false},
      {"a fragmented message", ClientFrame(2, "ab", true, false) + ClientFrame(0, "cd", true, false) + ClientFrame(0, "ef"),
       "abcdef", 0, 0, false},
      {"a ping between fragments", ClientFrame(2, "ab", true, false) + ClientFrame(9, "beat") + ClientFrame(0, "cd"), "abcd",
       10, 0, false},
      {"a close", ClientFrame(8, "\x03\xe8"), "", 8, 1000, true},
      {"an unmasked frame", ClientFrame(2, "hi", false), "", 8, 1002, true},
      {"a ping over 125 bytes", ClientFrame(9, big), "", 8, -1, true},
      {"a fragmented ping", ClientFrame(9, "be", true, false) + ClientFrame(0, "at"), "", 8, -1, true},
      {"a message past the bound", ClientFrame(2, std::string(40000, 'a'), true, false) + ClientFrame(0, std::string(40000, 'a')),
       "", 8, 1009, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocketFraming framing;
    std::string stream;
    framing.Unwrap(c.frames.data(), c.frames.size(), stream);
    EXPECT_EQ(stream, c.stream);
    std::string replies = framing.TakeReplies();
    std::vector<ServerFrame> frames = TakeServerFrames(replies);
    if (c.replyOpcode == 0) {
      EXPECT_TRUE(frames.empty());
    } else {
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_EQ(frames[0].opcode, c.replyOpcode);
      if (c.replyOpcode == 10) {
        EXPECT_EQ(frames[0].payload, "beat");
      }
      if (c.closeCode == -1) {
        EXPECT_EQ(frames[0].payload, "");
      } else if (c.closeCode) {
        ASSERT_GE(frames[0].payload.size(), 2u);
        EXPECT_EQ(uint8_t(frames[0].payload[0]) << 8 | uint8_t(frames[0].payload[1]), c.closeCode);
      }
    }
    EXPECT_EQ(framing.Ended(), c.ended);
  }
}

// What goes: one unmasked binary frame per piece, 2 bytes of header up to 125 bytes, 4 up to 64 KB.
TEST(WebSocketFraming, WrapsEachPieceInOneBinaryFrame) {
  WebSocketFraming framing;
  for (size_t size : {1u, 125u, 126u, 6740u, 70000u}) {
    std::string piece(size, 'q');
    std::string wrapped = framing.Wrap(piece);
    EXPECT_EQ(wrapped.size(), size + (size <= 125 ? 2 : size < 65536 ? 4 : 10)) << size;
    std::vector<ServerFrame> frames = TakeServerFrames(wrapped);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].fin);
    EXPECT_EQ(frames[0].opcode, 2);
    EXPECT_EQ(frames[0].payload, piece);
  }
  std::string goodbye = framing.Goodbye();
  std::vector<ServerFrame> frames = TakeServerFrames(goodbye);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].opcode, 8);
  EXPECT_EQ(framing.Wrap("late"), "") << "nothing after the close";
}

// The service on one port: a web caller and a telnet caller side by side, the web caller's typing in
// every kind of frame reaching the call, its pings answered, its close ending the call.
TEST(WebSocketService, AWebCallerBesideATelnetCaller) {
  ServiceProcess service(STAND_IN_SERVICE, 4);
  TelnetTestClient telnet = TelnetTestClient::Connect(service.Port());
  WebSocketTestClient web = WebSocketTestClient::Connect(service.Port());
  ASSERT_TRUE(web.Upgraded()) << web.Response();
  EXPECT_NE(web.Response().find("Sec-WebSocket-Protocol: telnet\r\n"), std::string::npos) << web.Response();
  // The same telnet stream: the service's offers, then the stand-in's facts.
  ASSERT_TRUE(web.ReadUntil("descriptors", Wait)) << web.Data();
  EXPECT_EQ(web.Data().rfind("\xff\xfb\x00", 0), 0u) << "the telnet offers first";
  for (const ServerFrame& frame : web.Frames()) EXPECT_EQ(frame.opcode, 2) << "binary frames only";
  web.Send(ClientFrame(2, "bin") + ClientFrame(1, "text") + ClientFrame(2, "fr", true, false) + ClientFrame(9, "ping") +
           ClientFrame(0, "ag"));
  std::string typed;
  for (int tries = 0; tries < 100 && typed != "bintextfrag"; ++tries) {
    web.ReadUntil("\x01never", 200);
    typed.clear();
    for (size_t at = web.Data().find("typed "); at != std::string::npos; at = web.Data().find("typed ", at + 1))
      typed += web.Data().substr(at + 6, web.Data().find("\r\n", at) - at - 6);
  }
  EXPECT_EQ(typed, "bintextfrag");
  bool ponged = false;
  for (const ServerFrame& frame : web.Frames()) ponged = ponged || (frame.opcode == 10 && frame.payload == "ping");
  EXPECT_TRUE(ponged);
  ASSERT_TRUE(telnet.ReadUntil("descriptors", Wait)) << "the telnet caller is served meanwhile";
  web.Send(ClientFrame(8, "\x03\xe8"));
  EXPECT_TRUE(web.ReadUntil("", Wait));
  EXPECT_EQ(web.CloseCode(), 1000);
  ASSERT_TRUE(service.WaitForLog("hung up", 1, Wait)) << service.Log();
}

// What breaks the protocol ends that call alone, with the close's code, and is logged as a hang-up.
TEST(WebSocketService, ABreachClosesTheCallWithItsCode) {
  ServiceProcess service(STAND_IN_SERVICE, 4);
  TelnetTestClient telnet = TelnetTestClient::Connect(service.Port());
  ASSERT_TRUE(telnet.ReadUntil("descriptors", Wait));
  const std::pair<std::string, int> cases[] = {
      {ClientFrame(2, "unmasked", false), 1002},
      {ClientFrame(9, std::string(126, 'p')), 0},  // a close of no code
      {ClientFrame(2, std::string(60000, 'a'), true, false) + ClientFrame(0, std::string(60000, 'a'), true, false), 1009},
  };
  int ended = 0;
  for (const auto& [frames, code] : cases) {
    WebSocketTestClient web = WebSocketTestClient::Connect(service.Port());
    ASSERT_TRUE(web.ReadUntil("descriptors", Wait)) << web.Response();
    web.Send(frames);
    EXPECT_TRUE(web.ReadUntil("", Wait));
    EXPECT_EQ(web.CloseCode(), code);
    EXPECT_TRUE(service.WaitForLog("hung up", ++ended, Wait)) << service.Log();
  }
  telnet.Send("still here");
  EXPECT_TRUE(telnet.ReadUntil("typed still here", Wait)) << "the telnet call goes on";
}

// A bad upgrade gets 400 and the hang-up, and is logged; a connection that sends half of one, the
// same after 5 s.
TEST(WebSocketService, ABadUpgradeGets400) {
  ServiceProcess service(STAND_IN_SERVICE, 4);
  int refused = 0;
  for (const char* request :
       {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n",
        "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 12\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
        "GET / HTTP/1.1\r\nUpgrade: websocket\r\n"}) {
    SCOPED_TRACE(request);
    TelnetTestClient client = TelnetTestClient::Connect(service.Port());
    client.Send(request);
    EXPECT_TRUE(client.ReadToEnd(Wait));
    EXPECT_EQ(client.Received().rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << client.Received();
    EXPECT_TRUE(service.WaitForLog("refused: a bad WebSocket request (answered 400)", ++refused, Wait)) << service.Log();
  }
}

// A web caller who never reads: its call waits on the line without growing, and other web callers
// are served meanwhile.
TEST(WebSocketService, ACallerWhoNeverReadsTouchesNoOtherCall) {
  ServiceProcess service(STAND_IN_SERVICE, 3, true);
  WebSocketTestClient stuck = WebSocketTestClient::Connect(service.Port());
  ASSERT_TRUE(stuck.ReadUntil("terminal type=", Wait));  // and reads no more
  WebSocketTestClient reading = WebSocketTestClient::Connect(service.Port());
  ASSERT_TRUE(reading.ReadUntil(std::string(1 << 20, '#'), 60000)) << reading.Data().size() << " bytes";
  WebSocketTestClient later = WebSocketTestClient::Connect(service.Port());
  EXPECT_TRUE(later.ReadUntil("terminal type=", Wait));
  stuck.HangUp();
  EXPECT_TRUE(service.WaitForLog("hung up", 1, Wait)) << service.Log();
}

}  // namespace
