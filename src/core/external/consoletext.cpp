#include "consoletext.h"

void TConsoleText::put(QChar c)
{
    if (m_pos < m_current.size())
        m_current[m_pos] = c;
    else
        m_current.append(c);
    ++m_pos;
    m_dirty = true;
}

void TConsoleText::keepCurrent()
{
    if (m_currentKept)
        m_lines.last() = m_current;
    else
        m_lines.append(m_current);
    m_currentKept = true;
}

QStringList TConsoleText::feed(QStringView chunk)
{
    QStringList out;
    for (QChar c : chunk) {
        switch (c.unicode()) {
        case u'\n':
            keepCurrent();
            out.append(m_current);
            m_current.clear();
            m_pos = 0;
            m_dirty = false;
            m_currentKept = false;
            break;
        case u'\r':
            m_pos = 0;
            break;
        case u'\b':
            if (m_pos > 0)
                --m_pos;
            break;
        case u'\t':
            do {
                put(QLatin1Char(' '));
            } while (m_pos % 8 != 0);
            break;
        case 0:
        case 7:
            put(QLatin1Char(' '));
            break;
        default:
            put(c);
        }
    }
    if (m_dirty && !m_current.isEmpty()) {
        keepCurrent();
        out.append(m_current);
        m_dirty = false;
    }
    return out;
}

QStringList TConsoleText::finish()
{
    QStringList out;
    if (m_dirty && !m_current.isEmpty()) {
        keepCurrent();
        out.append(m_current);
    }
    m_current.clear();
    m_pos = 0;
    m_dirty = false;
    m_currentKept = false;
    return out;
}

void TConsoleText::clear()
{
    m_lines.clear();
    m_currentKept = false;
}
