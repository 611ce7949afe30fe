#pragma once
// Frames on a worker's socket (a stream socketpair): the program's side
// sends a request, with the file's descriptor beside its header, and reads
// the answer within a deadline; the worker's side reads requests and
// writes answers, blocking.

#include "worker/WorkerProtocol.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace pagrin {

enum class ChannelStatus {
    Ok,
    Closed,     // the other end is gone (end of file, a broken pipe, a reset)
    TimedOut,   // the deadline passed
    Malformed,  // a frame that is not one: bad magic, a length over its bound, a payload that does not decode
    Failed,     // any other error of the socket
    Stopped,    // the program called the request off (its stop descriptor became readable)
};

using Deadline = std::chrono::steady_clock::time_point;

// The program's side. The socket is non-blocking. A wait for the socket
// also ends, with Stopped, once `stopFd` (when not -1) is readable.
ChannelStatus sendRequest(int channel, const WorkerRequest& request, Deadline deadline, int stopFd = -1);

// How far an answer has come, for the pool's observers.
enum class AnswerProgress { HeaderRead, PayloadBegun };

ChannelStatus receiveAnswer(int channel, RequestKind asked, Deadline deadline, WorkerAnswer& answer,
                            const std::function<void(AnswerProgress)>& progress = {}, int stopFd = -1);

// The worker's side, blocking. `eof` tells a channel closed between frames
// (the program let the worker go) from one closed inside a frame.
ChannelStatus receiveRequest(int channel, WorkerRequest& request, bool& eof);
ChannelStatus sendAnswer(int channel, const WorkerAnswer& answer);

} // namespace pagrin
