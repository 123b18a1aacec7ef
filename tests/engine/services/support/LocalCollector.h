/*
 * One accept thread waits on the listening socket and gives each accepted connection a thread of
 * its own, which cuts requests out of a byte buffer, passes them to the handler and writes the
 * reply. The accept and read loops wait at most 50 ms in a poll before they look again at the stop
 * flag, the request count and the deadline. The handler runs on the connection threads without a
 * lock, so with several connections it can run concurrently and must guard whatever it shares.
 * Close() joins the accept thread before the connection threads, so the list of connections cannot
 * grow while it is being emptied.
 */
#pragma once

// A small HTTP collector on 127.0.0.1 for the delivery tests and benchmarks: it takes POSTs with a
// Content-Length body (what libcurl sends), on kept-alive connections, and answers each with what
// its handler decides. It is bounded: it stops answering after a number of requests or once its
// lifetime is over, and it closes everything when destroyed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace spellsling::test
{
    class LocalCollector
    {
    public:
        struct Request
        {
            std::string Method;
            /// The path and query, as sent.
            std::string Target;
            /// Header names in lowercase.
            std::map<std::string, std::string> Headers;
            std::string Body;
            /// The connection, for a handler that wants to know whether the sender is still there.
            int Socket = -1;
        };

        struct Answer
        {
            int Status = 200;
            // Sent as application/json whatever it holds; an empty body goes out with
            // Content-Length 0.
            std::string Body;
            /// Close the connection without answering, after holding it this long (a collector
            /// that never answers in time).
            std::chrono::milliseconds HangFor{0};
        };

        using Handler = std::function<Answer(const Request&)>;

        /// Listens on 127.0.0.1 on `port` (0: any free port).
        explicit LocalCollector(Handler handler, int maxRequests = 2000,
                                std::chrono::milliseconds lifetime = std::chrono::seconds(60), int port = 0)
            : m_handler(std::move(handler)), m_maxRequests(maxRequests),
              m_deadline(std::chrono::steady_clock::now() + lifetime)
        {
            m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // Lets a fixed port be bound again while connections of an earlier collector on it
            // still linger in the TCP stack.
            int yes = 1;
            ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(m_listen, 16) != 0)
            {
                ::close(m_listen);
                // m_port stays 0 and no thread is started, so Listening() is false and Close()
                // finds nothing to join or close.
                m_listen = -1;
                return;
            }
            // With port 0 the system picks the port during bind, so the real number has to be read
            // back for Port() and Url().
            socklen_t length = sizeof address;
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
            m_port = ntohs(address.sin_port);
            // Started last, because the thread reads m_listen without a lock.
            m_acceptor = std::thread([this] { AcceptLoop(); });
        }

        // Waits for a handler that is still running, so whatever the handler refers to must
        // outlive the collector.
        ~LocalCollector() { Close(); }
        // The threads hold `this`, so the object has to stay at its address.
        LocalCollector(const LocalCollector&) = delete;
        LocalCollector& operator=(const LocalCollector&) = delete;

        /// Stops listening and drops every connection.
        void Close()
        {
            // Set before the joins, which would otherwise wait until the request limit or the
            // deadline ends the loops.
            m_stop = true;
            if (m_acceptor.joinable())
                m_acceptor.join();
            // Taken out under the lock and joined outside it. A second call finds no joinable
            // thread, an empty list and m_listen at -1, so the destructor may follow an explicit
            // Close().
            std::vector<std::thread> connections;
            {
                std::lock_guard lock(m_mutex);
                connections.swap(m_connections);
            }
            for (std::thread& connection : connections)
                connection.join();
            if (m_listen >= 0)
                ::close(m_listen);
            m_listen = -1;
        }

        // Tells whether construction succeeded: m_port is set after bind and listen have, and
        // Close() keeps its value.
        bool Listening() const { return m_port != 0; }
        int Port() const { return m_port; }
        std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
        int Requests() const { return m_requests.load(); }

    private:
        // The limit counts requests over all connections together. With maxRequests 3 on one
        // connection, the third request is still answered and the loop ends before a fourth is
        // read.
        bool Over() const
        {
            return m_stop.load() || m_requests.load() >= m_maxRequests ||
                   std::chrono::steady_clock::now() >= m_deadline;
        }

        void AcceptLoop()
        {
            while (!Over())
            {
                pollfd waiting{m_listen, POLLIN, 0};
                if (::poll(&waiting, 1, 50) <= 0)
                    continue;
                int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    continue;
                std::lock_guard lock(m_mutex);
                // A finished connection's thread stays in the list until Close() joins it.
                m_connections.emplace_back([this, fd] { Serve(fd); });
            }
        }

        // Reads until `want` bytes are buffered; false when the peer went or the collector is over.
        bool Fill(int fd, std::string& buffer, size_t want)
        {
            char chunk[16384];
            while (buffer.size() < want)
            {
                pollfd waiting{fd, POLLIN, 0};
                int ready = ::poll(&waiting, 1, 50);
                // Checked before reading, even when data is ready, so a collector that is over
                // takes no more bytes.
                if (Over())
                    return false;
                if (ready <= 0)
                    continue;
                ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return false;
                buffer.append(chunk, static_cast<size_t>(got));
            }
            return true;
        }

        // Takes one request off the front of `buffer` and leaves the bytes behind it for the next
        // call, so requests sent back to back on one connection are not lost. False ends the
        // connection.
        bool ReadRequest(int fd, std::string& buffer, Request& request)
        {
            size_t headerEnd;
            while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos)
            {
                // Asking for one byte more than is held makes any arrival enough to search again:
                // with 40 bytes buffered it wants 41, and one read may add up to 16384. A header
                // still unfinished past 65536 bytes is given up.
                if (buffer.size() > 65536 || !Fill(fd, buffer, buffer.size() + 1))
                    return false;
            }
            std::string head = buffer.substr(0, headerEnd);
            size_t lineEnd = head.find("\r\n");
            std::string first = head.substr(0, lineEnd);
            size_t space = first.find(' ');
            // For "POST /v2/events HTTP/1.1" the spaces are at 4 and 15, so the target is the 10
            // characters from 5.
            size_t second = first.find(' ', space + 1);
            if (space == std::string::npos || second == std::string::npos)
                return false;
            request.Method = first.substr(0, space);
            request.Target = first.substr(space + 1, second - space - 1);
            request.Headers.clear();
            // A request without header lines has no line end in `head`, and starting at its size
            // skips the loop.
            size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
            while (at < head.size())
            {
                size_t end = head.find("\r\n", at);
                // The last header line has no line end of its own, since `head` stops before the
                // blank line.
                if (end == std::string::npos)
                    end = head.size();
                std::string line = head.substr(at, end - at);
                size_t colon = line.find(':');
                if (colon != std::string::npos)
                {
                    std::string name = line.substr(0, colon);
                    std::transform(name.begin(), name.end(), name.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                    std::string value = line.substr(colon + 1);
                    // Strips leading spaces; a value of nothing but spaces becomes empty, because
                    // erasing up to npos removes it all.
                    value.erase(0, value.find_first_not_of(' '));
                    // A header that is repeated keeps its last value.
                    request.Headers[name] = value;
                }
                at = end + 2;
            }
            // Without a Content-Length header the request counts as having no body.
            size_t length = 0;
            if (auto found = request.Headers.find("content-length"); found != request.Headers.end())
                length = std::stoul(found->second);
            size_t bodyStart = headerEnd + 4;
            if (!Fill(fd, buffer, bodyStart + length))
                return false;
            request.Body = buffer.substr(bodyStart, length);
            request.Socket = fd;
            buffer.erase(0, bodyStart + length);
            return true;
        }

        void Serve(int fd)
        {
            std::string buffer;
            Request request;
            while (!Over() && ReadRequest(fd, buffer, request))
            {
                // Counted before the handler runs, so Requests() read inside it includes the
                // current request, and requests left hanging count too.
                ++m_requests;
                Answer answer = m_handler(request);
                if (answer.HangFor.count() > 0)
                {
                    auto until = std::chrono::steady_clock::now() + answer.HangFor;
                    // Looks at m_stop rather than Over(), so Close() cuts the wait short but the
                    // request limit and the lifetime do not.
                    while (!m_stop.load() && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    break;
                }
                // The connection stays open after the reply, so Content-Length is what tells the
                // sender where the body ends.
                std::string reply = "HTTP/1.1 " + std::to_string(answer.Status) + " Answer\r\n" +
                                    "Content-Type: application/json\r\nContent-Length: " +
                                    std::to_string(answer.Body.size()) + "\r\n\r\n" + answer.Body;
                size_t sent = 0;
                while (sent < reply.size())
                {
                    // send may take part of the reply, hence the loop. MSG_NOSIGNAL turns a
                    // vanished peer into an error return instead of a SIGPIPE, which by default
                    // would end the test process.
                    ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += static_cast<size_t>(n);
                }
            }
            ::close(fd);
        }

        Handler m_handler;
        int m_maxRequests;
        // On the steady clock, so a change of the system's time does not move it.
        std::chrono::steady_clock::time_point m_deadline;
        int m_listen = -1;
        int m_port = 0;
        std::atomic<bool> m_stop{false};
        std::atomic<int> m_requests{0};
        std::thread m_acceptor;
        std::mutex m_mutex;
        std::vector<std::thread> m_connections;
    };
}
