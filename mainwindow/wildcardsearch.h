#pragma once

#include <QRegExp>
#include <QString>

#include <vector>

/// A case-insensitive wildcard pattern (`*` any run of characters, `?` one, `[...]` a set,
/// read as QRegExp::Wildcard reads them) that may match any part of a text. QRegExp's own
/// search backtracks over every `*`, at a cost that grows with their number; this one looks
/// for the runs between the stars one after the other, one search each. GUI thread only.
class WildcardSearch
{
public:
    explicit WildcardSearch(const QString& pattern = QString());

    /// Whether the pattern is the empty text.
    bool isEmpty() const;
    /// Whether some part of `text` matches the pattern, as QRegExp::indexIn finds it.
    bool matches(const QString& text) const;

private:
    QString source;
    /// A run of the pattern between its stars; one of '?' only is that many characters
    /// anywhere and needs no search.
    struct Run {
        QRegExp regExp;
        int anyCharacters = 0; ///< the length of a run of '?' only, else 0
    };
    /// The runs in order, none empty. Each matches a fixed number of characters, so the
    /// earliest place of each one after the one before is the best place: a later one would
    /// leave less room for the runs that follow.
    std::vector<Run> runs;
};
