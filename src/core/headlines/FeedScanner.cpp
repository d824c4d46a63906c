/*
 * Turns the bytes of an RSS or Atom feed into headline items through libxml2's event interface,
 * without building a document. ScanFeed picks the kind from the root element, and Scan runs the
 * parser with one CParse as the handlers' shared state. OnStart classifies an element and may
 * point the capture at a field, OnCharacters and OnReference append to that field, and OnEnd
 * closes it and stores a finished item. After the parse, Finish converts the raw items. An XML
 * error is reported beside the items read, so a caller can get both.
 */
#include "core/headlines/FeedScanner.h"

#include "core/util/AsciiText.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/util/DateText.h"
#include "core/util/EasternTime.h"
#include "core/util/HtmlText.h"
#include "core/util/Links.h"
#include "core/util/Windows1252.h"

namespace {

// libxml2 hands over the resolved namespace address, so elements are told apart by these texts and
// not by the prefix a feed happens to use.
const char* const kAtomNs = "http://www.w3.org/2005/Atom";
const char* const kAtom03Ns = "http://purl.org/atom/ns#";
const char* const kRss10Ns = "http://purl.org/rss/1.0/";
const char* const kRss09Ns = "http://my.netscape.com/rdf/simple/0.9/";
const char* const kDcNs = "http://purl.org/dc/elements/1.1/";
const char* const kXmlNs = "http://www.w3.org/XML/1998/namespace";

// What an element means at the place where it stands; the same name can get different tags.
enum class ETag
{
    Other,
    Channel, // RSS channel, Atom feed
    Item,    // RSS item, Atom entry
    Title,
    Link,
    Guid,
    PubDate,
    DcDate,
    Source, // RSS source; Atom source (its title is the provider)
    Id,
    Published,
    Updated
};

struct CElement
{
    ETag tag = ETag::Other;
    std::size_t base = 0; // index into CParse::bases
};

// An item's texts as they were read. Conversion waits for Finish, because the feed's title may
// come after the items that fall back on it.
struct CRawItem
{
    std::string title;
    std::string link;
    std::size_t linkBase = 0;
    bool haveLink = false;
    std::string guid;
    bool guidIsPermaLink = true;
    std::string pubDate;
    std::string dcDate;
    std::string source;
    std::string id;
    std::string published;
    std::string updated;
};

// The state of one scan, which the handlers reach through the parser's user data. Both depths are
// indexes into the stack of open elements, and -1 means that none is open.
struct CParse
{
    bool atom = false;
    std::vector<std::string> bases; // the feed's address first, then each xml:base met, resolved
    std::vector<CElement> stack;
    std::string root;
    int itemDepth = -1;    // stack index of the open item or entry
    int captureDepth = -1; // stack index of the element whose text is gathered
    // Points at feedTitle or into item. It is cleared when the captured element ends, before the
    // item around it is moved away.
    std::string* capture = nullptr;
    bool feedTitleTaken = false;
    std::string feedTitle;
    CRawItem item;
    std::vector<CRawItem> items;
    std::string error;
    xmlParserCtxtPtr ctxt = nullptr;
};

bool Is(const xmlChar* a, const char* b)
{
    return a != nullptr && std::strcmp(reinterpret_cast<const char*>(a), b) == 0;
}

// The parser passes attribute values as a begin and an end pointer, without a terminating zero.
std::string Text(const xmlChar* begin, const xmlChar* end)
{
    return std::string(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
}

// Attribute values arrive with '&' kept as "&#38;" (entities are not substituted): decode character
// references only.
std::string AttributeValue(const xmlChar* begin, const xmlChar* end)
{
    std::string raw = Text(begin, end);
    if (raw.find('&') == std::string::npos) {
        return raw;
    }
    std::string out;
    for (std::size_t pos = 0; pos < raw.size();) {
        if (raw[pos] == '&' && raw.compare(pos, 2, "&#") == 0) {
            const std::size_t semi = raw.find(';', pos);
            // The distance limit keeps a stray "&#" from pairing with a semicolon far away. In
            // "a&#38;b" pos is 1 and semi is 5, so five characters are decoded and reading goes on
            // at "b".
            if (semi != std::string::npos && semi - pos < 12) {
                const std::string decoded = DecodeHtmlEntities(raw.substr(pos, semi - pos + 1));
                out += decoded;
                pos = semi + 1;
                continue;
            }
        }
        out += raw[pos++];
    }
    return out;
}

// Elements without a namespace count as the feed's own in both kinds. A title from an extension's
// namespace is refused, so it cannot overwrite the item's title.
bool FeedNamespace(const CParse& parse, const xmlChar* uri)
{
    if (uri == nullptr) {
        return true;
    }
    return parse.atom ? (Is(uri, kAtomNs) || Is(uri, kAtom03Ns)) : (Is(uri, kRss10Ns) || Is(uri, kRss09Ns));
}

// Must run after the element has been pushed, since captureDepth is taken from the top of the
// stack. Clearing the field lets a repeated element replace the earlier text: of two titles in an
// item, the last is kept.
void StartCapture(CParse& parse, std::string& field)
{
    field.clear();
    parse.capture = &field;
    parse.captureDepth = static_cast<int>(parse.stack.size()) - 1;
}

// Decides the tag from name, namespace and position. It runs before the element is pushed, so the
// stack's size is the index the element will get. With a channel at 1 and an item at 2, a title
// arriving at 3 is the item's own, while one nested a level deeper arrives at 4 and is Other.
ETag Classify(CParse& parse, const xmlChar* name, const xmlChar* uri)
{
    const int depth = static_cast<int>(parse.stack.size()); // the new element's index
    const ETag parent = depth > 0 ? parse.stack[depth - 1].tag : ETag::Other;
    const bool inItem = parse.itemDepth >= 0;
    const bool childOfItem = inItem && parse.itemDepth == depth - 1;
    if (!inItem && !parse.atom && FeedNamespace(parse, uri) && Is(name, "channel")) {
        return ETag::Channel;
    }
    if (!inItem && parse.atom && depth == 0 && FeedNamespace(parse, uri) && Is(name, "feed")) {
        return ETag::Channel;
    }
    // An RSS item counts at any depth outside another item, because RSS 1.0 places items beside
    // the channel. An Atom entry must be the root or a child of the feed.
    if (!inItem && FeedNamespace(parse, uri) && Is(name, parse.atom ? "entry" : "item") &&
        (parse.atom ? (depth == 0 || parent == ETag::Channel) : true)) {
        return ETag::Item;
    }
    // Tested before the namespace check below, which would turn this element away.
    if (childOfItem && !parse.atom && Is(uri, kDcNs) && Is(name, "date")) {
        return ETag::DcDate;
    }
    if (!FeedNamespace(parse, uri)) {
        return ETag::Other;
    }
    // Three parents count: the item, the channel or feed, and in Atom the entry's source. The
    // title of a channel's image has none of these as its parent and is passed over.
    if (Is(name, "title") && (childOfItem || (!inItem && parent == ETag::Channel) ||
                              (parse.atom && inItem && parent == ETag::Source && parse.itemDepth == depth - 2))) {
        return ETag::Title;
    }
    if (!childOfItem) {
        return ETag::Other;
    }
    if (Is(name, "link")) {
        return ETag::Link;
    }
    if (Is(name, "source")) {
        return ETag::Source;
    }
    if (parse.atom) {
        if (Is(name, "id")) {
            return ETag::Id;
        }
        // The second name here and below is the Atom 0.3 one, whose namespace is accepted too.
        if (Is(name, "published") || Is(name, "issued")) {
            return ETag::Published;
        }
        if (Is(name, "updated") || Is(name, "modified")) {
            return ETag::Updated;
        }
    } else {
        if (Is(name, "guid")) {
            return ETag::Guid;
        }
        if (Is(name, "pubDate")) {
            return ETag::PubDate;
        }
    }
    return ETag::Other;
}

// libxml2 drops every entity reference (&amp; included) once a document is known not to be well formed, so
// one stray "AT&T" would strip the entities from every later headline. The error is already kept; the
// parser is told again that all is well at the next event, and entities are read on. (Their expansion limits
// do not depend on this flag.)
CParse& StateOf(void* context)
{
    CParse& parse = *static_cast<CParse*>(context);
    parse.ctxt->wellFormed = 1;
    return parse;
}

void OnStart(void* context, const xmlChar* localname, const xmlChar* /*prefix*/, const xmlChar* uri,
             int /*namespaceCount*/, const xmlChar** /*namespaces*/, int attributeCount, int /*defaulted*/,
             const xmlChar** attributes)
{
    CParse& parse = StateOf(context);
    if (parse.root.empty()) {
        parse.root = reinterpret_cast<const char*>(localname);
    }
    CElement element;
    element.base = parse.stack.empty() ? 0 : parse.stack.back().base;
    std::string rel;
    std::string href;
    std::string isPermaLink;
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar* const* a = attributes + i * 5; // localname, prefix, URI, value, end
        if (Is(a[2], kXmlNs) && Is(a[0], "base")) {
            // The new base is resolved against the inherited one, so nested bases add up. Elements
            // hold an index because the vector may move its strings as it grows, and entries
            // outlive their elements because raw items refer to them until Finish.
            parse.bases.push_back(ResolveLink(parse.bases[element.base], EscapeLink(AttributeValue(a[3], a[4]))));
            element.base = parse.bases.size() - 1;
        } else if (a[2] == nullptr && Is(a[0], "rel")) {
            rel = AttributeValue(a[3], a[4]);
        } else if (a[2] == nullptr && Is(a[0], "href")) {
            href = AttributeValue(a[3], a[4]);
        } else if (a[2] == nullptr && Is(a[0], "isPermaLink")) {
            isPermaLink = AttributeValue(a[3], a[4]);
        }
    }
    element.tag = Classify(parse, localname, uri);
    // Pushed even while a capture runs, because OnEnd pops once for each end event and finds its
    // depth from the stack's size.
    parse.stack.push_back(element);
    const int depth = static_cast<int>(parse.stack.size()) - 1;
    if (parse.capture != nullptr) {
        return; // inside a gathered element (Atom xhtml titles): its text only
    }
    CRawItem& item = parse.item;
    switch (element.tag) {
    case ETag::Item:
        parse.itemDepth = depth;
        item = CRawItem();
        break;
    case ETag::Title:
        if (parse.itemDepth < 0) {
            // The first feed title wins, even if it turns out empty.
            if (!parse.feedTitleTaken) {
                parse.feedTitleTaken = true;
                StartCapture(parse, parse.feedTitle);
            }
        } else if (parse.itemDepth == depth - 1) {
            StartCapture(parse, item.title);
        } else {
            // Classify lets a title two levels below the item through only within an Atom source,
            // so this text names the provider.
            StartCapture(parse, item.source);
        }
        break;
    case ETag::Link:
        if (parse.atom) {
            // A link with another relation, such as self or enclosure, is not the entry's page.
            // The address is in the attribute, so no text is captured.
            if (!item.haveLink && (rel.empty() || rel == "alternate") && !href.empty()) {
                item.haveLink = true;
                item.link = href;
                item.linkBase = element.base;
            }
        } else if (!item.haveLink) {
            // Marked before the text is known: an empty first link still shuts out later ones, and
            // Finish then turns to the guid.
            item.haveLink = true;
            item.linkBase = element.base;
            StartCapture(parse, item.link);
        }
        break;
    case ETag::Guid:
        // A permalink is the default; only the exact text "false" turns it off.
        item.guidIsPermaLink = isPermaLink != "false";
        StartCapture(parse, item.guid);
        break;
    case ETag::PubDate:
        StartCapture(parse, item.pubDate);
        break;
    case ETag::DcDate:
        StartCapture(parse, item.dcDate);
        break;
    case ETag::Source:
        // An Atom source holds elements of its own. Capturing it whole would gather all their text
        // and keep its title from being handled.
        if (!parse.atom) {
            StartCapture(parse, item.source);
        }
        break;
    case ETag::Id:
        StartCapture(parse, item.id);
        break;
    case ETag::Published:
        StartCapture(parse, item.published);
        break;
    case ETag::Updated:
        StartCapture(parse, item.updated);
        break;
    case ETag::Channel:
    case ETag::Other:
        break;
    }
}

void OnEnd(void* context, const xmlChar* /*localname*/, const xmlChar* /*prefix*/, const xmlChar* /*uri*/)
{
    CParse& parse = StateOf(context);
    if (parse.stack.empty()) {
        return;
    }
    const int depth = static_cast<int>(parse.stack.size()) - 1;
    // Nested elements end at a greater depth, so the capture lasts until the element that started
    // it closes.
    if (depth == parse.captureDepth) {
        parse.capture = nullptr;
        parse.captureDepth = -1;
    }
    if (depth == parse.itemDepth) {
        // Items are stored only here, so one whose end event does not arrive is not returned.
        parse.items.push_back(std::move(parse.item));
        // Moving from an item leaves its flags and base index as they were, so a fresh one takes
        // its place.
        parse.item = CRawItem();
        parse.itemDepth = -1;
    }
    parse.stack.pop_back();
}

void OnCharacters(void* context, const xmlChar* text, int length)
{
    CParse& parse = StateOf(context);
    if (parse.capture != nullptr) {
        // Appended, because the parser may deliver one text in several pieces.
        parse.capture->append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    }
}

// Entities a DTD would have named (RSS 0.91 named the HTML ones) arrive here when undeclared.
void OnReference(void* context, const xmlChar* name)
{
    CParse& parse = StateOf(context);
    const char32_t cp = HtmlEntityCodePoint(reinterpret_cast<const char*>(name));
    if (parse.capture != nullptr && cp != 0) {
        AppendUtf8(*parse.capture, cp);
    }
}

// The HTML entity names as predefined entities, as libxml2 keeps its own five: feeds written without a DTD
// use &nbsp; and &mdash; all the same.
class CHtmlEntities final
{
public:
    CHtmlEntities()
    {
        const std::vector<std::string> names = HtmlEntityNames();
        m_names = names;
        m_contents.reserve(names.size());
        for (const std::string& name : names) {
            std::string content;
            AppendUtf8(content, HtmlEntityCodePoint(name));
            m_contents.push_back(content);
        }
        m_entities.resize(names.size());
        // The entities point into the strings of both vectors, so they are filled in after both
        // are complete, and neither may change afterwards. Even moving a short string could leave
        // a pointer dangling.
        for (std::size_t i = 0; i < names.size(); ++i) {
            xmlEntity& entity = m_entities[i];
            std::memset(&entity, 0, sizeof entity);
            entity.type = XML_ENTITY_DECL;
            entity.name = reinterpret_cast<const xmlChar*>(m_names[i].c_str());
            entity.content = reinterpret_cast<xmlChar*>(m_contents[i].data());
            entity.length = static_cast<int>(m_contents[i].size());
            entity.etype = XML_INTERNAL_PREDEFINED_ENTITY;
        }
    }
    xmlEntityPtr Find(const xmlChar* name)
    {
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            if (Is(name, m_names[i].c_str())) {
                return &m_entities[i];
            }
        }
        return nullptr;
    }

private:
    std::vector<std::string> m_names;
    std::vector<std::string> m_contents;
    std::vector<xmlEntity> m_entities;
};

CHtmlEntities& HtmlEntities()
{
    // Shared by all scans and kept until the program ends, since the parser works with pointers to
    // its entries.
    static CHtmlEntities entities;
    return entities;
}

// The HTML names only. Entities the document declares itself are never read, nor even recorded: feeds do not
// use them, and an entity referred to many times is how a small document blows up into gigabytes of text.
xmlEntityPtr OnGetEntity(void* /*context*/, const xmlChar* name)
{
    return HtmlEntities().Find(name);
}

// Keeps the first error only, as later ones are often its consequences, and passes over warnings.
void OnError(void* context, xmlErrorPtr error)
{
    if (error == nullptr || error->level < XML_ERR_ERROR) {
        return;
    }
    if (context == nullptr) {
        return;
    }
    CParse& parse = *static_cast<CParse*>(context);
    if (!parse.error.empty()) {
        return;
    }
    std::string message = error->message != nullptr ? error->message : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    parse.error = "XML error at line " + std::to_string(error->line) + ": " + message;
}

// Takes the first of the two texts that parses, so an empty or unreadable first one leaves the
// choice to the second. rfcFirst only sets which format is tried first: an RSS feed that writes
// ISO dates is read as well.
bool ParseDate(const std::string& first, const std::string& second, bool rfcFirst, std::int64_t& utc)
{
    for (const std::string* text : {&first, &second}) {
        const std::string t = AsciiTrimmed(*text);
        if (t.empty()) {
            continue;
        }
        if (rfcFirst ? (ParseRfc822Date(t, utc) || ParseIso8601Date(t, utc))
                     : (ParseIso8601Date(t, utc) || ParseRfc822Date(t, utc))) {
            return true;
        }
    }
    return false;
}

CHeadlineItem Finish(const CRawItem& raw, bool atom, const std::string& feedTitle,
                     const std::vector<std::string>& bases, std::int64_t now)
{
    CHeadlineItem item;
    item.headline = FeedTextToStored(raw.title);
    item.provider = FeedTextToStored(raw.source.empty() ? feedTitle : raw.source);
    // A source made only of markup is not empty as raw text but can be once converted, so the
    // feed's title is tried again.
    if (item.provider.empty()) {
        item.provider = FeedTextToStored(feedTitle);
    }
    const std::string linkText = AsciiTrimmed(raw.link);
    if (!linkText.empty()) {
        // A link that does not resolve to a web address is left out, and the guid is not tried in
        // its place.
        const std::string link = ResolveLink(bases[raw.linkBase], EscapeLink(linkText));
        item.link = IsWebLink(link) ? link : std::string();
    } else if (!atom && raw.guidIsPermaLink) {
        // A permalink guid names the item's page, but only an absolute address is taken for one: a guid
        // that is a bare key ("a1f3c0e2") would resolve into a page that does not exist.
        const std::string guid = EscapeLink(AsciiTrimmed(raw.guid));
        item.link = IsWebLink(guid) ? ResolveLink(std::string(), guid) : std::string();
    }
    const std::string id = AsciiTrimmed(atom ? raw.id : raw.guid);
    // Without an id the accepted link serves, and then the link text as written, so an item whose
    // link was refused can still be told apart.
    item.itemId = Utf8ToStoredLine(!id.empty() ? id : (!item.link.empty() ? item.link : linkText));
    std::int64_t utc = 0;
    const bool dated =
        atom ? ParseDate(raw.published, raw.updated, false, utc) : ParseDate(raw.pubDate, raw.dcDate, true, utc);
    // An undated item keeps the defaults of both time fields.
    if (dated) {
        item.publishedUtc = utc;
        item.timeText = EasternTimeText(utc, now);
    }
    return item;
}

std::string Oversized(std::size_t size)
{
    return "feed of " + std::to_string(size) + " bytes refused: larger than " + std::to_string(kFeedBodyCap) + " bytes";
}

CScanResult Scan(const std::string& body, const std::string& feedUrl, std::int64_t nowUtc, bool atom)
{
    CScanResult result;
    if (body.size() > kFeedBodyCap) {
        result.error = Oversized(body.size());
        return result;
    }
    // The library and the entity table are set up once, before the first parse, even if scans
    // start on several threads.
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        xmlInitParser();
        HtmlEntities();
    });

    // Only these handlers: no document is built, no DTD declaration recorded, no entity resolved or loaded.
    xmlSAXHandler sax;
    // Zeroed, so that a handler not named below is null and its event is ignored.
    std::memset(&sax, 0, sizeof sax);
    // Without this mark libxml2 does not call the namespace-aware element handlers.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStart;
    sax.endElementNs = OnEnd;
    sax.characters = OnCharacters;
    // CDATA text goes where plain text goes, so a title wrapped in CDATA is gathered alike.
    sax.cdataBlock = OnCharacters;
    sax.ignorableWhitespace = OnCharacters;
    sax.reference = OnReference;
    sax.getEntity = OnGetEntity;
    sax.serror = OnError;

    CParse parse;
    parse.atom = atom;
    // Index 0 is the base of elements with no xml:base on or around them.
    parse.bases.push_back(feedUrl);
    parse.stack.reserve(16);

    // The narrowing to int relies on the size check above.
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(body.data(), static_cast<int>(body.size()));
    if (ctxt == nullptr) {
        result.error = body.empty() ? "XML error at line 1: Document is empty" : "out of memory";
        return result;
    }
    std::memcpy(ctxt->sax, &sax, sizeof sax);
    // The handlers get the scan's state, not the parser context, which also keeps libxml2 from looking up
    // entities on its own when getEntity finds none.
    ctxt->userData = &parse;
    parse.ctxt = ctxt;
    // Recovery keeps the events coming after an error, so later items can still be read. NONET
    // forbids network access.
    xmlCtxtUseOptions(ctxt, XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOCDATA);
    xmlParseDocument(ctxt);
    // Freeing the context does not free a document attached to it.
    if (ctxt->myDoc != nullptr) {
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);

    result.error = parse.error;
    const std::string expected = atom ? "Atom" : "RSS";
    // The local name is judged, so the root "rdf:RDF" passes as "RDF". A wrong root is reported
    // only when no XML error came first.
    const bool rightRoot = atom ? (parse.root == "feed" || parse.root == "entry")
                                : (parse.root == "rss" || parse.root == "RDF" || parse.root == "channel");
    if (result.error.empty() && !parse.root.empty() && !rightRoot) {
        result.error = "not an " + expected + " feed: the document's root element is <" + parse.root + ">";
    }
    result.items.reserve(parse.items.size());
    for (const CRawItem& raw : parse.items) {
        result.items.push_back(Finish(raw, atom, parse.feedTitle, parse.bases, nowUtc));
    }
    return result;
}

} // namespace

// Tags are stripped before entities are decoded, so a "<" that was written as an entity is kept as
// text and not taken for the start of a tag.
std::string FeedTextToStored(const std::string& utf8)
{
    return Utf8ToStoredLine(DecodeHtmlEntities(StripHtmlTags(utf8)));
}

// Finds the root element by stepping over white space, processing instructions, comments and a
// DOCTYPE. Other text before it gives Unknown.
EFeedKind DetectFeedKind(const std::string& text)
{
    // UTF-16 (with its byte order mark): the markup that decides is ASCII, so its zero bytes can go.
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) {
        std::string narrow;
        // Starts after the mark and stops at byte 8192, so a root element beyond that is not
        // found. The bytes 3C 00 72 00 become "<r".
        for (std::size_t i = 2; i < text.size() && i < 8192; ++i) {
            if (text[i] != '\0') {
                narrow += text[i];
            }
        }
        return DetectFeedKind(narrow);
    }
    const std::string& body = text;
    std::size_t pos = 0;
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        pos = 3;
    }
    while (pos < body.size()) {
        while (pos < body.size() && std::isspace(static_cast<unsigned char>(body[pos]))) {
            ++pos;
        }
        if (pos >= body.size() || body[pos] != '<') {
            return EFeedKind::Unknown;
        }
        if (body.compare(pos, 2, "<?") == 0) {
            pos = body.find("?>", pos);
            // A construct that does not close leaves pos at npos, which ends the loop with
            // Unknown.
            pos = pos == std::string::npos ? pos : pos + 2;
        } else if (body.compare(pos, 4, "<!--") == 0) {
            pos = body.find("-->", pos);
            pos = pos == std::string::npos ? pos : pos + 3;
        } else if (body.compare(pos, 2, "<!") == 0) {
            // A DOCTYPE, perhaps with an internal subset in brackets.
            const std::size_t bracket = body.find('[', pos);
            const std::size_t close = body.find('>', pos);
            // The first ">" may end a declaration inside the subset. With "[" at 14, that ">" at
            // 29, "]" at 30 and the closing ">" at 31, the scan goes on at 32; going on at 30
            // would meet "]" and give Unknown.
            if (bracket != std::string::npos && close != std::string::npos && bracket < close) {
                pos = body.find("]", bracket);
                pos = pos == std::string::npos ? pos : body.find('>', pos);
            } else {
                pos = close;
            }
            pos = pos == std::string::npos ? pos : pos + 1;
        } else {
            std::size_t end = pos + 1;
            while (end < body.size() && !std::isspace(static_cast<unsigned char>(body[end])) && body[end] != '>' &&
                   body[end] != '/') {
                ++end;
            }
            std::string name = body.substr(pos + 1, end - pos - 1);
            const std::size_t colon = name.find(':');
            if (colon != std::string::npos) {
                name.erase(0, colon + 1);
            }
            if (name == "rss" || name == "RDF") {
                return EFeedKind::Rss;
            }
            if (name == "feed" || name == "entry") {
                return EFeedKind::Atom;
            }
            return EFeedKind::Unknown;
        }
    }
    return EFeedKind::Unknown;
}

CScanResult ScanRss(const std::string& body, const std::string& feedUrl, std::int64_t nowUtc)
{
    return Scan(body, feedUrl, nowUtc, false);
}

CScanResult ScanAtom(const std::string& body, const std::string& feedUrl, std::int64_t nowUtc)
{
    return Scan(body, feedUrl, nowUtc, true);
}

CScanResult ScanFeed(const std::string& body, const std::string& feedUrl, std::int64_t nowUtc)
{
    // Checked before the kind, so that an oversized body is reported as such even when it is no
    // feed.
    if (body.size() > kFeedBodyCap) {
        CScanResult result;
        result.error = Oversized(body.size());
        return result;
    }
    switch (DetectFeedKind(body)) {
    case EFeedKind::Rss:
        return ScanRss(body, feedUrl, nowUtc);
    case EFeedKind::Atom:
        return ScanAtom(body, feedUrl, nowUtc);
    case EFeedKind::Unknown:
        break;
    }
    CScanResult result;
    result.error = "not an RSS or Atom feed";
    return result;
}
