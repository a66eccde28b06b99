// The IPC client against a socket of the test's own speaking Sway's framing.
#include "platform/sway/sway_ipc.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace orvik::platform::sway {
namespace {

// One-shot Unix-socket server at a temp path named by the pid. serve starts a thread that accepts
// one client, checks the request header's type, stores the body in received and then writes back
// raw reply bytes. The destructor joins that thread before unlinking the path.
class FakeSway {
public:
    FakeSway() {
        path_ = (std::filesystem::temp_directory_path() / ("orvik-sway-" + std::to_string(::getpid()))).string();
        ::unlink(path_.c_str());
        // Any leftover socket file at this path was unlinked first, since bind fails when the path
        // exists.
        listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path_.c_str());
        EXPECT_EQ(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(listener_.get(), 1), 0);
    }
    ~FakeSway() {
        if (server_.joinable()) server_.join();
        ::unlink(path_.c_str());
    }
    // Accepts one client, reads one request of `expect_type` and sends `reply` (raw bytes).
    void serve(std::uint32_t expect_type, std::string reply) {
        server_ = std::thread([this, expect_type, reply = std::move(reply)] {
            UniqueFd c(::accept(listener_.get(), nullptr, nullptr));
            char head[kHeaderSize];
            // MSG_WAITALL makes recv wait for the whole header, not a partial read.
            ASSERT_EQ(::recv(c.get(), head, sizeof head, MSG_WAITALL), ssize_t(kHeaderSize));
            auto h = decode_header(std::string_view(head, sizeof head));
            ASSERT_TRUE(h);
            EXPECT_EQ(h->type, expect_type);
            std::string body(h->length, '\0');
            if (h->length) {
                ASSERT_EQ(::recv(c.get(), body.data(), body.size(), MSG_WAITALL), ssize_t(h->length));
            }
            // The body is stored before any reply byte is sent, so it is set by the time the
            // client has the reply.
            received = body;
            // Sent in two writes: the client must put a split message together.
            ::send(c.get(), reply.data(), 5, 0);
            // Pausing 20 ms after the first 5 bytes makes the reply likely to arrive in separate
            // reads.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::send(c.get(), reply.data() + 5, reply.size() - 5, 0);
        });
    }
    const std::string& path() const { return path_; }
    std::string received;

private:
    std::string path_;
    UniqueFd listener_;
    std::thread server_;
};

TEST(SwayIpc, AnswersTheReplyOfItsOwnTypeSkippingAnEventSentFirst) {
    FakeSway sway;
    // The reply stream opens with a binding event and then the type-0 reply, so request has to
    // skip the event.
    sway.serve(0, encode_message(kBindingEvent, R"({"change":"run"})") + encode_message(0, R"([{"success":true}])"));
    auto ipc = SwayIpc::connect(sway.path());
    ASSERT_TRUE(ipc) << ipc.error();
    auto reply = ipc->request(IpcType::RunCommand, "bindsym Ctrl+j nop x");
    ASSERT_TRUE(reply) << reply.error();
    // Every entry in the reply list reports success, so the outcome is good.
    EXPECT_TRUE(command_outcome(*reply));
    EXPECT_EQ(sway.received, "bindsym Ctrl+j nop x");
}

TEST(SwayIpc, ReportsABrokenStreamAndARefusedCommand) {
    {
        FakeSway sway;
        // Fourteen bytes beginning with xx-ipc do not form a valid header, so the request fails
        // with an error naming the header.
        sway.serve(4, std::string("xx-ipc") + std::string(8, '\0'));
        auto ipc = SwayIpc::connect(sway.path());
        ASSERT_TRUE(ipc);
        auto reply = ipc->request(IpcType::GetTree);
        ASSERT_FALSE(reply);
        EXPECT_NE(reply.error().find("header"), std::string::npos) << reply.error();
    }
    // The failed entry's error text follows a fixed prefix, even though an earlier entry
    // succeeded.
    EXPECT_EQ(command_outcome(Json::parse(R"([{"success":true},{"success":false,"error":"Unknown command"}])")).error(),
              "Sway refused the command: Unknown command");
    // Connecting to a path where no socket exists fails.
    EXPECT_FALSE(SwayIpc::connect("/nonexistent/sway.sock"));
}

}  // namespace
}  // namespace orvik::platform::sway
