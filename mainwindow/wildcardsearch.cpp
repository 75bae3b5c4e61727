#include "mainwindow/wildcardsearch.h"

namespace {

// The end of the set that the '[' at `open` starts: its closing ']', or the pattern's length
// when none closes it. A ']' right after the '[' (or after "[^") belongs to the set.
int setEnd(const QString& pattern, int open)
{
    int at = open + 1;
    if (at < pattern.size() && pattern.at(at) == QLatin1Char('^'))
        ++at;
    if (at < pattern.size() && pattern.at(at) == QLatin1Char(']'))
        ++at;
    while (at < pattern.size() && pattern.at(at) != QLatin1Char(']'))
        ++at;
    return at;
}

} // namespace

WildcardSearch::WildcardSearch(const QString& pattern)
    : source(pattern)
{
    QString run;
    const auto endRun = [&] {
        if (run.isEmpty())
            return;
        if (run.count(QLatin1Char('?')) == run.size())
            runs.push_back({QRegExp(), int(run.size())});
        else
            runs.push_back({QRegExp(run, Qt::CaseInsensitive, QRegExp::Wildcard), 0});
        run.clear();
    };
    // Read as QRegExp reads a wildcard: a '*' or '[' after a backslash stands for itself, and
    // so does a '*' inside a set.
    bool afterBackslash = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('*') && !afterBackslash) {
            endRun();
        } else if (c == QLatin1Char('[') && !afterBackslash) {
            const int end = setEnd(pattern, i);
            run += pattern.mid(i, end - i + 1);
            i = end;
        } else {
            run += c;
        }
        afterBackslash = c == QLatin1Char('\\');
    }
    endRun();
}

bool WildcardSearch::isEmpty() const
{
    return source.isEmpty();
}

bool WildcardSearch::matches(const QString& text) const
{
    int from = 0;
    for (const Run& run : runs) {
        if (run.anyCharacters > 0) {
            from += run.anyCharacters;
            if (from > text.size())
                return false;
            continue;
        }
        const int at = run.regExp.indexIn(text, from);
        if (at < 0)
            return false;
        from = at + run.regExp.matchedLength();
    }
    return true;
}
