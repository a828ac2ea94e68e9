// The local error server (tools/error-server) as a test fixture: each object starts one
// on a loopback address of its own, port 80, with a store folder of its own, and reads
// back what the server received. Uploads go to Url(); the client always uses port 80.
// The server holds a connection to the fixture and ends when it closes, also when the
// test process ends without cleaning up.
#pragma once

#include "support/registry_and_files/ScratchFolder.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

struct ErrorServerSettings {
    int status = 200;                 // 200, 302, 307, 404 or 500
    std::string location;             // with 302 or 307: the Location sent (none when empty)
    std::string replyBody;            // the body of a 200 reply, sent as is
    long long replyBytes = -1;        // >= 0: a 200 reply of that many bytes, the prompt marker first
    bool endlessReply = false;        // a 200 reply that never ends, the prompt marker first
    unsigned slowBytesPerSecond = 0;  // 0: reads at full speed
    double slowHeadersSeconds = 0;    // > 0: the reply's head goes out a byte at a time over that time
    double replyDelaySeconds = 0;     // > 0: a 200 reply's body goes out that long after its head
    long long dropAfterBytes = -1;    // >= 0: resets the connection after that many body bytes
    long long closeAfterBytes = -1;   // >= 0: closes the connection in order after that many body bytes
    bool answer = true;               // false: stores an upload, then resets without answering
};

struct ReceivedPart {
    std::string name;
    bool isFile = false;
    std::string value;            // a text field's value (UTF-8)
    std::string fileName;         // a file part's file name as sent (UTF-8)
    std::string contentType;      // a file part's content type
    unsigned long long size = 0;  // a file part's byte count
    std::string sha256;           // lower-case hex of a file part's bytes
};

struct ReceivedRequest {
    bool complete = false;                    // false: the connection ended before the body did
    std::string path;                         // the request's path, as sent
    unsigned long long bytesRead = 0;         // body bytes the server read
    std::vector<ReceivedPart> parts;          // in body order (complete requests)
    std::string idempotencyKey;               // the request's Idempotency-Key, empty without one
    unsigned long long duplicateOf = 0;       // a report sent again: the stored report it is
    unsigned long long serverPeakRssKiB = 0;  // the server's peak resident set when it finished
};

// The names of the request's parts, in body order.
std::vector<std::string> PartNames(const ReceivedRequest& request);

class ErrorServer {
public:
    // Starts the server and waits until it listens; throws std::runtime_error when it
    // cannot be started or does not report its address within a few seconds.
    explicit ErrorServer(const ErrorServerSettings& settings = {});
    // Closes the control connection, which ends the server, waits for its end and removes
    // the store.
    ~ErrorServer();

    // Ends the server and starts it again on the same store with other settings, as a
    // server that was mended. Its address may change; the requests listed are the new
    // run's. Throws as the constructor does.
    void Restart(const ErrorServerSettings& settings);

    ErrorServer(const ErrorServer&) = delete;
    ErrorServer& operator=(const ErrorServer&) = delete;

    const std::string& Address() const { return m_address; }     // "127.0.0.N"
    std::string Url(const std::string& path = "/upload") const;  // "http://127.0.0.N/upload"

    // Waits until the server has finished `count` uploads (POST requests, complete or
    // not) and returns them in the order they finished; throws std::runtime_error after
    // `timeoutMs`.
    std::vector<ReceivedRequest> WaitForRequests(size_t count, DWORD timeoutMs = 30000) const;
    // The reports stored so far. The server stores a report before it answers, so this
    // also counts those whose answer is still going out, which WaitForRequests waits for.
    std::size_t StoredReportCount() const;

private:
    class Control;

    void Start(const ErrorServerSettings& settings);
    void Stop();
    std::vector<ReceivedRequest> ReadRequests() const;

    std::unique_ptr<ScratchFolder> m_store;
    std::unique_ptr<Control> m_control;
    std::string m_address;
};

}  // namespace TestSupport
