/*
 * Sets the main window's title and adds nothing else here.
 */
#include "mainform.h"

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vantri"));
}
