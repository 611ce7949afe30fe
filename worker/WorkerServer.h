#pragma once
// The worker's side: answers requests one after another with objects kept
// from request to request (the page preparer's buffers, the archive and
// the PDF of the last request, so that the next entry or page of the same
// book goes on from there instead of opening it again).

#include "worker/WorkerProtocol.h"

#include <functional>
#include <map>
#include <memory>

namespace pagrin {

class WorkerServer {
public:
    // An answer to a request. A handler that keeps the request's
    // descriptor sets request.fd to -1; the server closes any other.
    using Handler = std::function<WorkerAnswer(WorkerRequest& request)>;

    // With handlers for every kind below RequestKind::FirstTestKind.
    WorkerServer();
    ~WorkerServer();
    WorkerServer(const WorkerServer&) = delete;
    WorkerServer& operator=(const WorkerServer&) = delete;

    // Adds or replaces the handler of a kind (the test worker adds its own).
    void handle(RequestKind kind, Handler handler);

    // The answer to one request: a kind without a handler, an exception and
    // an answer too large to send come back as a skip. Closes the request's
    // descriptor unless the handler kept it.
    WorkerAnswer answer(WorkerRequest& request);

    // Reads requests on `channel` and answers each until the program closes
    // it. Returns the worker's exit status: 0 for a channel closed between
    // requests.
    int serve(int channel);

private:
    struct Books;
    std::unique_ptr<Books> books_;
    std::map<uint32_t, Handler> handlers_;
};

// The worker program: checks how it was started, maps the status page,
// warms up, confines itself and serves. `extend` adds request kinds (the
// test worker's) before the warm-up.
//   pagrin-worker --serve [--memory-cap-mib=N]
// with the channel at descriptor 3 and the status page at 4.
int runWorker(int argc, char** argv, const std::function<void(WorkerServer&)>& extend);

} // namespace pagrin
