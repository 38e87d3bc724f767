#include <QApplication>

#include "app/velmora_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return velmora::CVelmoraApp().Run();
}
