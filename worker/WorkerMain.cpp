// pagrin-worker: reads pictures and books for pagrin and pagrin-cli in a
// confined process of its own (see worker/WorkerServer.h).

#include "worker/WorkerServer.h"

int main(int argc, char** argv)
{
    return pagrin::runWorker(argc, argv, {});
}
