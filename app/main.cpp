// Pagrin, the desktop window: collects pictures into a list and exports them
// as Flash Lite movies.

#include "app/ExportProgressDialog.h"
#include "app/Application.h"
#include "export/ExportJob.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    pagrin::ExportProgressDialog::setWorkerFunction(pagrin::exportWorker);

    pagrin::Application app;
    if (!app.initInstance())
        return 1;
    const int result = application.exec();
    app.exitInstance();
    return result;
}
