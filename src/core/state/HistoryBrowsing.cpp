#include "core/state/HistoryBrowsing.h"

#include <QLocale>
#include <algorithm>
#include <memory>

#include "core/history/BrowserDetector.h"
#include "core/history/UrlHelpers.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/Console.h"
#include "core/platform/DateTexts.h"
#include "core/state/FrameState.h"
#include "core/state/HistoryLoading.h"
#include "core/state/HistoryState.h"

namespace quorvi {

namespace {

bool newerFirst(const AdvancedBrowsingEntry& a, const AdvancedBrowsingEntry& b)
{
    return a.visitTime > b.visitTime;
}

// Orders texts by their Unicode scalar values in canonical (NFC) form, independent of
// the user's locale: upper-case letters sort before lower-case ones.
bool scalarLess(const QString& a, const QString& b)
{
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

QString nfc(const QString& s)
{
    return s.normalized(QString::NormalizationForm_C);
}

// Lower-cases under the user's locale, in canonical composed form. Plain ASCII needs no locale rules except where
// the locale has its own mapping of the letter I, so only those locales take the slow path.
struct LocaleFolder {
    QLocale locale; // the user's current locale
    bool localIRules = locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;

    QString fold(const QString& s) const
    {
        if (!localIRules) {
            bool ascii = true;
            for (QChar c : s) {
                if (c.unicode() >= 0x80) {
                    ascii = false;
                    break;
                }
            }
            if (ascii)
                return s.toLower();
        }
        // Canonically equivalent texts (a composed or a decomposed accent) match alike.
        return locale.toLower(s.normalized(QString::NormalizationForm_C));
    }
};

} // namespace

HistoryBrowsing::HistoryBrowsing(const FrameState& frame, HistoryState& history, HistoryLoading& loading,
                                 const BrowserDetector& detector)
    : m_frame(frame)
    , m_history(history)
    , m_loading(loading)
    , m_detector(detector)
{
}

HistoryBrowsing::~HistoryBrowsing() = default;

// ---------------------------------------------------------------------------------------
// Search and category filters

QList<AdvancedBrowsingEntry> HistoryBrowsing::filteredUniversalHistory() const
{
    return filterEntries(m_history.historyEntries(), m_history.historySearchText(),
                         m_history.selectedHistoryCategories());
}

QList<AdvancedBrowsingEntry> HistoryBrowsing::filterEntries(const QList<AdvancedBrowsingEntry>& entries,
                                                            const QString& searchText, const QSet<QString>& categories)
{
    if (entries.isEmpty())
        return {};
    QList<AdvancedBrowsingEntry> out;
    if (searchText.isEmpty() && categories.isEmpty()) {
        out = entries;
    } else {
        const LocaleFolder folder;
        const QString needle = folder.fold(searchText);
        out.reserve(entries.size());
        for (const AdvancedBrowsingEntry& e : entries) {
            if (!categories.isEmpty() && !categories.contains(e.category))
                continue;
            if (!searchText.isEmpty() && !folder.fold(e.title).contains(needle) && !folder.fold(e.url).contains(needle)
                && !folder.fold(e.domain).contains(needle))
                continue;
            out.append(e);
        }
    }
    if (!std::is_sorted(out.cbegin(), out.cend(), newerFirst))
        std::stable_sort(out.begin(), out.end(), newerFirst);
    return out;
}

void HistoryBrowsing::updateCategoriesFromRealData()
{
    updateCategories(m_history);
}

void HistoryBrowsing::updateCategories(HistoryState& history)
{
    QStringList names;
    QSet<QString> seen;
    auto add = [&](const QString& name) {
        const QString key = nfc(name);
        if (seen.contains(key))
            return;
        seen.insert(key);
        names.append(name);
    };
    for (const AdvancedBrowsingEntry& e : history.historyEntries())
        add(e.category);
    for (const QString& name : categoryNames())
        add(name);
    std::stable_sort(names.begin(), names.end(), scalarLess);
    history.setHistoryCategories(names);
}

void HistoryBrowsing::toggleCategory(const QString& name)
{
    QSet<QString> selected = m_history.selectedHistoryCategories();
    if (selected.contains(name))
        selected.remove(name);
    else
        selected.insert(name);
    m_history.setSelectedHistoryCategories(selected);
}

int HistoryBrowsing::getSelectedBrowserCount() const
{
    if (!m_history.selectedBrowserProfiles().isEmpty())
        return int(m_history.selectedBrowserProfiles().size());
    return int(std::count_if(m_history.allBrowserData().cbegin(), m_history.allBrowserData().cend(),
                             [](const BrowserHistoryData& d) { return d.totalEntries >= 1; }));
}

int HistoryBrowsing::getCategoriesCount() const
{
    if (!m_history.selectedBrowserProfiles().isEmpty())
        return int(m_history.historyCategories().size());
    return m_history.allBrowserData().isEmpty() ? 0 : 7;
}

void HistoryBrowsing::exportUniversalHistory() const
{
    platform::printLine(
        QStringLiteral("Exporting universal history for %1 browsers").arg(m_history.selectedBrowserProfiles().size()));
}

// ---------------------------------------------------------------------------------------
// Section states

HistoryScreen HistoryBrowsing::currentScreen() const
{
    HistoryScreen screen;
    if (m_history.isLoadingHistory()) {
        screen.fullLoading = true;
        return screen;
    }
    const bool noData = m_history.allBrowserData().isEmpty();
    screen.banner = noData;
    if (noData)
        screen.body = HistoryScreen::Body::loadingState;
    else if (m_history.selectedBrowserProfiles().isEmpty())
        screen.body = HistoryScreen::Body::emptyState;
    else
        screen.body = HistoryScreen::Body::historyStack;
    return screen;
}

HistoryBrowsing::AutoLoad HistoryBrowsing::sectionShown()
{
    m_autoLoadAllowed = true;
    return runOnAppearRule();
}

HistoryBrowsing::AutoLoad HistoryBrowsing::runOnAppearRule()
{
    // Without a browser a load ends as it began, with no per-browser data; loading again
    // every time the loading view gives way would never stop. One automatic load per
    // showing of the section; the refresh buttons still load on demand.
    if (m_history.isLoadingHistory() || !m_autoLoadAllowed)
        return AutoLoad::none;
    if (m_history.allBrowserData().isEmpty()) {
        m_autoLoadAllowed = false;
        m_loading.loadAllBrowserHistory();
        return AutoLoad::allBrowserHistory;
    }
    if (m_history.historyEntries().isEmpty() && !m_history.selectedBrowserProfiles().isEmpty()) {
        m_autoLoadAllowed = false;
        m_loading.loadUniversalHistory();
        return AutoLoad::universalHistory;
    }
    return AutoLoad::none;
}

QString HistoryBrowsing::bannerTitle() const
{
    if (const auto& preferred = m_frame.preferredBrowser())
        return displayName(*preferred) + QStringLiteral(" Not Found");
    return QStringLiteral("No Browsers Detected");
}

QString HistoryBrowsing::bannerMessage() const
{
    if (const auto& preferred = m_frame.preferredBrowser())
        return QStringLiteral("Please make sure ") + displayName(*preferred)
            + QStringLiteral(" is installed and has browsing history.");
    return QStringLiteral("Install browsers like Chrome, Safari, Firefox, or others to see their history here.");
}

QStringList HistoryBrowsing::debugInfoLines() const
{
    QStringList lines{
        QStringLiteral("History entries: %1").arg(m_history.historyEntries().size()),
        QStringLiteral("Browser profiles: %1").arg(m_history.selectedBrowserProfiles().size()),
        QStringLiteral("Browser data: %1").arg(m_history.allBrowserData().size()),
    };
    if (const auto& preferred = m_frame.preferredBrowser())
        lines.append(QStringLiteral("Preferred: ") + displayName(*preferred));
    return lines;
}

// ---------------------------------------------------------------------------------------
// Statistics and filter bar texts

qint64 HistoryBrowsing::totalEntriesCount() const
{
    if (m_frame.pagesPreparedEntries())
        return m_history.totalAvailableEntries();
    return m_history.historyEntries().size();
}

QString HistoryBrowsing::pageText() const
{
    return QStringLiteral("%1 of %2").arg(m_history.currentPage()).arg(m_history.totalPages());
}

QString HistoryBrowsing::rangeText() const
{
    const qint64 n = m_history.totalAvailableEntries();
    if (n < 1)
        return {};
    const qint64 perPage = m_history.entriesPerPage();
    const qint64 first = qint64(m_history.currentPage() - 1) * perPage + 1;
    const qint64 last = std::min<qint64>(n, qint64(m_history.currentPage()) * perPage);
    return QStringLiteral("Showing %1-%2 of %3").arg(first).arg(last).arg(n);
}

QString HistoryBrowsing::updatedText() const
{
    return QStringLiteral("Updated ") + DateTexts::timeAgo(m_history.lastRefreshTime());
}

QString HistoryBrowsing::pageLoadingText() const
{
    return QStringLiteral("Loading page %1...").arg(m_history.currentPage());
}

// ---------------------------------------------------------------------------------------
// Paging

HistoryBrowsing::PageSpan HistoryBrowsing::pageSpan(int page, qint64 perPage, qint64 total)
{
    PageSpan span;
    span.first = qint64(std::max(page, 1) - 1) * perPage;
    span.count = perPage;
    if (total >= 1)
        span.count = std::clamp<qint64>(total - span.first, 0, perPage);
    return span;
}

QList<AdvancedBrowsingEntry> HistoryBrowsing::pageOf(const QList<AdvancedBrowsingEntry>& merged, int page,
                                                     qint64 perPage, qint64 total)
{
    const PageSpan span = pageSpan(page, perPage, total);
    if (span.first >= merged.size())
        return {};
    return merged.mid(span.first, span.count);
}

namespace {

// Ranks span.first to span.first + span.count - 1 of the merged, newest-first visits of
// all the reader's profiles. Each profile gives its newest first + count rows (no visit
// of the span can lie deeper in it); visits of different profiles interleave by time,
// equal times keeping the profiles' listing order.
QList<AdvancedBrowsingEntry> readMergedPage(const BrowserReader& reader, SupportedBrowser browser,
                                            HistoryBrowsing::PageSpan span)
{
    struct Row {
        QString profilePath;
        BrowsingEntry entry;
    };
    QList<Row> rows;
    for (const BrowserProfile& profile : reader.getAllProfiles()) {
        for (BrowsingEntry& row : reader.getDetailedHistory(profile, span.first + span.count, 0))
            rows.append(Row{profile.path, std::move(row)});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.entry.visitTime > b.entry.visitTime; });

    const QString browserName = displayName(browser);
    QList<AdvancedBrowsingEntry> entries;
    const qint64 end = std::min<qint64>(rows.size(), span.first + span.count);
    for (qint64 i = span.first; i < end; ++i) {
        const BrowsingEntry& row = rows.at(i).entry;
        const QString domain = extractDomain(row.url);
        entries.append(makeEntry(browserName, rows.at(i).profilePath, row, row.title.isEmpty() ? domain : row.title,
                                 domain, categorizeURL(row.url)));
    }
    return entries;
}

} // namespace

void HistoryBrowsing::loadPage(int page)
{
    if (page < 1 || page > m_history.totalPages() || page == m_history.currentPage() || !m_frame.preferredBrowser())
        return;

    m_history.setIsLoadingPage(true);
    m_history.setCurrentPage(page);

    const SupportedBrowser browser = *m_frame.preferredBrowser();
    const PageSpan span = pageSpan(page, m_history.entriesPerPage(), m_history.totalAvailableEntries());
    // Results always come back on a later turn of the event loop, however quick the work.
    const quint64 request = ++m_pageRequest;

    // The onboarding's merged list is the one the first page and the range line come
    // from; while it holds the page, the page is cut from it.
    const QList<AdvancedBrowsingEntry>& prepared = m_frame.preloadedData();
    if (!prepared.isEmpty() && prepared.size() >= span.first + span.count) {
        platform::runThenCallback(
            this, [prepared, span] { return std::optional(prepared.mid(span.first, span.count)); },
            [this, request](std::optional<QList<AdvancedBrowsingEntry>> entries) {
                applyPage(request, std::move(entries));
            },
            [this, request] { applyPage(request, std::nullopt); });
        return;
    }

    // The reader is made here, from the installed browsers of this moment; the reads, the
    // merge and the conversion run on the pool and touch no state.
    std::shared_ptr<const BrowserReader> reader;
    const QList<BrowserInfo>& installed = m_frame.installedBrowsers();
    if (std::any_of(installed.cbegin(), installed.cend(), [&](const BrowserInfo& b) { return b.type == browser; }))
        reader = m_detector.getBrowserReader(browser);

    platform::runThenCallback(
        this,
        [reader, browser, span]() -> std::optional<QList<AdvancedBrowsingEntry>> {
            if (!reader)
                return std::nullopt;
            return readMergedPage(*reader, browser, span);
        },
        [this, request](std::optional<QList<AdvancedBrowsingEntry>> entries) {
            applyPage(request, std::move(entries));
        },
        // A read that fails ends the load as one without a reader does.
        [this, request] { applyPage(request, std::nullopt); });
}

void HistoryBrowsing::applyPage(quint64 request, std::optional<QList<AdvancedBrowsingEntry>> entries)
{
    // Loads are not cancelled; a slower earlier load must not overwrite the page asked
    // for last, so only the newest request's result is applied.
    if (request != m_pageRequest)
        return;
    if (!entries) {
        m_history.setIsLoadingPage(false);
        return;
    }
    m_history.setHistoryEntries(*entries);
    m_history.setIsLoadingPage(false);
    updateCategoriesFromRealData();
}

void HistoryBrowsing::goToNextPage()
{
    if (m_history.currentPage() < m_history.totalPages())
        loadPage(m_history.currentPage() + 1);
}

QList<int> HistoryBrowsing::getPageNumbers() const
{
    const int c = m_history.currentPage();
    const int t = m_history.totalPages();
    QList<int> pages;
    if (t <= 7) {
        for (int p = 1; p <= t; ++p)
            pages.append(p);
        return pages;
    }
    pages.append(1);
    if (c <= 4)
        pages << 2 << 3 << 4 << 5 << kEllipsis << t;
    else if (c >= t - 3)
        pages << kEllipsis << t - 4 << t - 3 << t - 2 << t - 1 << t;
    else
        pages << kEllipsis << c - 1 << c << c + 1 << kEllipsis << t;
    return pages;
}

// ---------------------------------------------------------------------------------------
// Entry actions

std::optional<QUrl> HistoryBrowsing::webUrlForOpening(const QString& urlText)
{
    // History holds file:, javascript:, data: and application schemes; handing those to
    // the desktop could run local files or other programs. Only web addresses open.
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme(); // QUrl gives it in lower case
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString HistoryBrowsing::hostForDisplay(const QString& urlText)
{
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return urlText;
    // QUrl lower-cases hosts; the row shows the host as written.
    return hostAsWritten(urlText).value_or(url.host());
}

} // namespace quorvi
