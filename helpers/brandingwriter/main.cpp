// Placeholder until the scrambler lands: copies the INI through unchanged.
#include <QFile>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    QFile::remove(QString::fromLocal8Bit(argv[2]));
    return QFile::copy(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
