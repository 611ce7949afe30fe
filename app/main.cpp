// Pagrin, the desktop window: collects pictures into a list and exports them
// as Flash Lite movies.

#include "app/Application.h"
#include "app/ExportProgressDialog.h"
#include "app/Translations.h"
#include "export/ExportJob.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    QApplication qtApplication(argc, argv);
    pagrin::installTranslations(qtApplication, QLocale::system());
    pagrin::ExportProgressDialog::setWorkerFunction(pagrin::exportMovies);

    pagrin::Application application;
    application.start();
    const int result = qtApplication.exec();
    application.finish();
    return result;
}
