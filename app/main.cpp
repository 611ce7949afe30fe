// Pagrin, the desktop window: collects pictures into a list and exports them
// as Flash Lite movies. `pagrin FILE...` starts with those files in the list.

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

    // Qt has taken its own options out of the arguments; the rest are files
    // and folders to add, as a file manager hands them over.
    pagrin::Application application;
    application.start(QApplication::arguments().mid(1));
    const int result = qtApplication.exec();
    application.finish();
    return result;
}
