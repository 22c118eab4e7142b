#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(_WIN32)
#  include <windows.h>
#endif

#include "VQRootTesting.hpp"
#include "VQUtilsTesting.hpp"
#include "host/VQUtils.hpp"
#include "hostlibs/AllocationSweep.hpp"
#include "hostlibs/HostTestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using HostTests::Utf8;

// What a version object answered, in one comparable value.
struct Values {
  std::string codeName, productType, languageCode, shortVersion, internalName;
  int buildNum = 0;
  int projectBuildNum = 0;
  bool privateBuild = false;

  // Compares all eight fields. A field added to Values also has to be added here, in PrintTo and
  // in Read; left out here, a wrong answer in it would pass unnoticed.
  bool operator==(const Values& o) const {
    return codeName == o.codeName && productType == o.productType &&
           languageCode == o.languageCode && shortVersion == o.shortVersion &&
           internalName == o.internalName && buildNum == o.buildNum &&
           projectBuildNum == o.projectBuildNum && privateBuild == o.privateBuild;
  }
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Values. Without it a failure would show no readable fields.
void PrintTo(const Values& v, std::ostream* os) {
  *os << "{" << v.codeName << "|" << v.productType << "|" << v.languageCode << "|" << v.shortVersion
      << "|" << v.buildNum << "|" << v.projectBuildNum << "|"
      << (v.privateBuild ? "private" : "public") << "|" << v.internalName << "}";
}

// Empty texts, zeros and false: the expected answer for each file that cannot be used. Comparing
// with it as a whole also catches a reader that keeps fields it read before it met the fault.
const Values kEmpty{};

// The version object lives only for this call. Its answers are copied into standard strings and
// plain numbers, so the tests that count live blocks find the object already destroyed when they
// count again.
Values Read(const IO::Location& location) {
  const SU::ProductVersionInfo info(location);
  Values v;
  v.codeName = Utf8(info.GetCodeName());
  v.productType = Utf8(info.GetVQProductType());
  v.languageCode = Utf8(info.GetVQLanguageCode());
  v.shortVersion = Utf8(info.GetShortVersionString());
  v.internalName = Utf8(info.GetInternalProjectName());
  v.buildNum = info.GetBuildNum();
  v.projectBuildNum = info.GetProjectBuildNum();
  v.privateBuild = info.IsPrivateBuild();
  return v;
}

// The tests of the fixture share one file name inside the scratch folder. Each Write replaces the
// content of the one before, so a location made by FileLocation stays valid while the content
// behind it changes.
class ProductVersionInfoTest : public ::testing::Test {
protected:
  void SetUp() override { scratch_ = HostTests::ScratchFolder(); }

  fs::path File() const { return scratch_ / "ProductVersion.xml"; }
  IO::Location FileLocation() const { return IO::Location(File().string().c_str()); }

  // Binary mode keeps CR, LF and NUL bytes exactly as the cases give them, also on Windows. The
  // stream is a temporary that closes at the end of the statement, so the bytes are in the file
  // before a reader opens it.
  void Write(const std::string& content) const {
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << content;
  }
  Values ReadContent(const std::string& content) const {
    Write(content);
    return Read(FileLocation());
  }
  // A document whose <ProductVersion> holds `body`.
  static std::string Document(const std::string& body) {
    // The body goes in unchanged and has to bring its own line ends; the closing tag follows it
    // directly.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProductVersion>\n" + body +
           "</ProductVersion>\n";
  }
  // Neither the name nor the text is escaped. The cases rely on this to put references, CDATA
  // sections and invalid bytes into an element.
  static std::string Element(const std::string& name, const std::string& text) {
    return "  <" + name + ">" + text + "</" + name + ">\n";
  }

  fs::path scratch_;
};

const char kGoodBody[] =
    "  <CodeName>Brannoc Studio</CodeName>\n"
    "  <ProductType>Pro</ProductType>\n"
    "  <LanguageCode>en-GB</LanguageCode>\n"
    "  <ShortVersionString>27.1</ShortVersionString>\n"
    "  <BuildNum>12345</BuildNum>\n"
    "  <ProjectBuildNum>678</ProjectBuildNum>\n"
    "  <PrivateBuild>true</PrivateBuild>\n"
    "  <InternalProjectName>Larch</InternalProjectName>\n";

// The initializers follow the order in which Values declares its fields, so the internal name
// comes fifth, ahead of the three that are not texts. Swapping two texts here would still compile.
const Values kGood{"Brannoc Studio", "Pro", "en-GB", "27.1", "Larch", 12345, 678, true};

TEST_F(ProductVersionInfoTest, ReadsEveryField) {
  EXPECT_EQ(ReadContent(Document(kGoodBody)), kGood);
}

TEST_F(ProductVersionInfoTest, FieldsInAnyOrderFirstOfARepeatedOneCountsUnknownOnesIgnored) {
  // The fields come in the reverse of their order in kGoodBody. The second CodeName, "Second",
  // must lose to the first, and neither the unknown element nor the group may disturb the result.
  const std::string body = Element("InternalProjectName", "Larch") + Element("Unknown", "x") +
                           Element("PrivateBuild", "true") + Element("ProjectBuildNum", "678") +
                           Element("BuildNum", "12345") + Element("ShortVersionString", "27.1") +
                           Element("LanguageCode", "en-GB") + Element("ProductType", "Pro") +
                           Element("CodeName", "Brannoc Studio") + Element("CodeName", "Second") +
                           "  <Group><BuildNum>1</BuildNum></Group>\n";
  EXPECT_EQ(ReadContent(Document(body)), kGood);

  // Fields the document lacks keep their defaults, so a file with just two elements is valid and
  // does not count as unusable.
  Values onlyTwo;
  onlyTwo.shortVersion = "27.1";
  onlyTwo.buildNum = 5;
  EXPECT_EQ(ReadContent(Document(Element("BuildNum", "5") + Element("ShortVersionString", "27.1"))),
            onlyTwo);
}

// A text is what the file says, references and CDATA resolved, without the XML white
// space (space, tab, CR, LF) around it that a pretty-printed file puts there; white space
// inside it, and white space XML does not count as such, stays.
TEST_F(ProductVersionInfoTest, TextsAreTakenAsTheyStandWithoutWhiteSpaceAround) {
  // The project name is made of three pieces, plain text, a CDATA section and plain text after a
  // comment. They have to join to "one<two>three" with nothing left of the comment.
  const std::string body =
      Element("CodeName", "R\xc3\xa9vit \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8f\x97") +
      Element("ProductType", "  spaced \t") + Element("LanguageCode", "a&amp;b&lt;c&#x20AC;") +
      Element("ShortVersionString", "\r\n    27.0\n  ") +
      Element("InternalProjectName", "one<![CDATA[<two>]]><!-- not text -->three") +
      Element("BuildNum", "");
  Write(Document(body));
  const SU::ProductVersionInfo info(FileLocation());
  EXPECT_EQ(info.GetCodeName(), HostTests::Utf16("R\xc3\xa9vit \xe6\x97\xa5\xe6\x9c\xac "
                                                 "\xf0\x9f\x8f\x97"));
  EXPECT_EQ(VQ::GetLength(info.GetCodeName()), 11u);  // the last character is a surrogate pair
  EXPECT_EQ(Utf8(info.GetVQProductType()), "spaced");
  EXPECT_EQ(Utf8(info.GetVQLanguageCode()), "a&b<c\xe2\x82\xac");
  EXPECT_EQ(Utf8(info.GetShortVersionString()), "27.0");
  EXPECT_EQ(Utf8(info.GetInternalProjectName()), "one<two>three");
  EXPECT_EQ(info.GetBuildNum(), 0);

  // Trimming works on the resolved text, not on the markup: "&#32;27.0&#x9;" becomes a space,
  // "27.0" and a tab, and then "27.0". The literals with a no-break space are split because a hex
  // escape would otherwise take the digits of "27.0" as its own.
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"\n  27.0\n", "27.0"},
      {" \t\r\n27.0 \t\r\n", "27.0"},
      {"27.0", "27.0"},
      {" 27 . 0\t1 ", "27 . 0\t1"},    // inside: kept
      {"<![CDATA[ 27.0 ]]>", "27.0"},  // however written
      {"&#32;27.0&#x9;", "27.0"},
      {"\n  <![CDATA[]]>\n", ""},  // nothing but layout
      {"\xc2\xa0"
       "27.0\xe2\x80\x83",
       "\xc2\xa0"
       "27.0\xe2\x80\x83"},  // no XML white space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The same text goes into three elements, so a field that is trimmed differently from the
    // others shows up.
    const Values v =
        ReadContent(Document(Element("ShortVersionString", c.text) + Element("CodeName", c.text) +
                             Element("InternalProjectName", c.text)));
    EXPECT_EQ(v.shortVersion, c.value);
    EXPECT_EQ(v.codeName, c.value);
    EXPECT_EQ(v.internalName, c.value);
  }
}

TEST_F(ProductVersionInfoTest, NumbersAreDecimalInt32OrZero) {
  // A number out of range gives 0 and is not clamped: 2147483647 is kept, while 2147483648 becomes
  // 0. White space around the digits is dropped, but anything else beside one sign and ASCII
  // digits spoils the whole value, so "12abc" is 0 and not 12. The lowest value is written as a
  // difference because 2147483648 does not fit an int literal.
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42},
      {" \t42\r\n", 42},
      {"-7", -7},
      {"+7", 7},
      {"0", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"12abc", 0},
      {"abc", 0},
      {"0x10", 0},
      {"1 2", 0},
      {"1.5", 0},
      {"-", 0},
      {"+", 0},
      {"--1", 0},
      {"\xd9\xa3", 0},
      {"1e3", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Values v =
        ReadContent(Document(Element("BuildNum", c.text) + Element("ProjectBuildNum", c.text)));
    EXPECT_EQ(v.buildNum, c.value);
    EXPECT_EQ(v.projectBuildNum, c.value);
  }
}

TEST_F(ProductVersionInfoTest, PrivateBuildIsTrueOnlyForTrueOrOne) {
  // The text is compared without regard to case and after trimming, so " TRUE " counts. It is not
  // read as a number: "01" is false although its value is one.
  const struct {
    const char* text;
    bool value;
  } cases[] = {
      {"true", true},   {" TRUE ", true}, {"True", true}, {"1", true},      {"\n1\t", true},
      {"false", false}, {"0", false},     {"yes", false}, {"2", false},     {"", false},
      {"truee", false}, {"t", false},     {"01", false},  {"tr ue", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadContent(Document(Element("PrivateBuild", c.text))).privateBuild, c.value);
  }
}

TEST_F(ProductVersionInfoTest, UnusableFilesGiveTheEmptyValues) {
  const std::string good = Document(kGoodBody);
  // Each entity from b to d refers sixteen times to the one before, so expanding &d; would give 16
  // * 16 * 16 = 4096 copies of a. The file itself stays tiny, which is why a limit on its size
  // cannot stop it.
  const std::string bomb =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE ProductVersion [\n"
      "  <!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
      "  <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
      "  <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
      "  <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
      "]>\n<ProductVersion><CodeName>&d;</CodeName><BuildNum>1</BuildNum></ProductVersion>\n";
  std::string oversized = good;
  // The padding is white space inside the root, which XML allows. The document stays well formed,
  // and its size is the one reason left to refuse it.
  oversized.insert(oversized.find("</ProductVersion>"), std::string((1u << 20) + 1, ' '));
  std::string withNul = good;
  // The NUL replaces the "S" of the code name. A reader that took the content as a C string would
  // stop there.
  withNul[withNul.find("Studio")] = '\0';

  // The content is a std::string because some cases hold NUL bytes; the UTF-16 one passes its
  // length of 10, since a plain literal would end at its first NUL. The "unclosed" case drops the
  // last 10 bytes, which leaves "</Produc" of the end tag.
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"only a declaration", "<?xml version=\"1.0\"?>"},
      {"unclosed", good.substr(0, good.size() - 10)},
      {"mismatched tags", "<ProductVersion><CodeName>x</Code></ProductVersion>"},
      {"another root", "<Version>" + std::string(kGoodBody) + "</Version>"},
      {"two roots", good + "<ProductVersion/>"},
      {"text outside the root", good + "trailing"},
      {"plain doctype", "<!DOCTYPE ProductVersion>\n" + good},
      {"external entity",
       "<!DOCTYPE ProductVersion [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
       "<ProductVersion><CodeName>&x;</CodeName></ProductVersion>"},
      {"entity bomb", bomb},
      {"doctype inside", "<ProductVersion><!DOCTYPE x><CodeName>y</CodeName></ProductVersion>"},
      {"over 1 MiB", oversized},
      {"not UTF-8", Document("  <CodeName>\xff\xfe</CodeName>\n  <BuildNum>1</BuildNum>\n")},
      {"overlong UTF-8", Document("  <CodeName>\xc0\xaf</CodeName>\n")},
      {"UTF-16", std::string("\xff\xfe<\0P\0/\0>\0", 10)},
      {"NUL byte", withNul},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadContent(c.content), kEmpty);
  }
}

// The text with line ends and bytes outside printable ASCII as escapes, for messages.
std::string Printable(const std::string& text) {
  std::string printable;
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and print as eight hex digits.
    // Through unsigned char, 0xE9 prints as \xE9.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      printable += "\\n";
    } else if (byte >= 0x20 && byte < 0x7F) {
      printable += c;
    } else {
      // An escape takes four characters and the terminator, so it fits with room to spare.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      printable += escape;
    }
  }
  return printable;
}

// Runs `read` on a thread of its own. A reader that spins can be neither stopped nor
// waited for, so one still running after the deadline ends the test program with a
// message that names the content: the test fails instead of hanging.
Values ReadWithDeadline(const std::function<Values()>& read, const std::string& content) {
  constexpr std::chrono::seconds kDeadline(30);
  // The task stores the result, or an exception thrown by the read, for the future to hand over.
  // The future has to be taken before the task is moved into the thread.
  std::packaged_task<Values()> task(read);
  std::future<Values> result = task.get_future();
  std::thread reader(std::move(task));
  if (result.wait_for(kDeadline) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: reading the version file \"%s\" did not end within %lld s\n",
                 Printable(content).c_str(), static_cast<long long>(kDeadline.count()));
    std::fflush(nullptr);
    // A normal exit would run destructors and exit handlers while the reader is still using its
    // objects, and destroying a thread that was not joined ends in std::terminate. _Exit runs none
    // of these, and since it need not flush streams either, the message is flushed first.
    std::_Exit(EXIT_FAILURE);
  }
  // Joining first makes sure the thread has ended before the caller goes on. Then get returns the
  // values, or throws here what the read threw.
  reader.join();
  return result.get();
}

// A document with a piece of every kind of markup, so that cutting it short can stop in
// any of them.
const char kRichDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- release file -->\n"
    "<?producer name=\"make-version\"?>\n"
    "<ProductVersion kind=\"release\" note='a &gt; b > c'>\n"
    "  <CodeName>Brannoc &amp; <![CDATA[<Studio>]]></CodeName>\n"
    "  <!-- the build -->\n"
    "  <BuildNum>12345</BuildNum>\n"
    "  <PrivateBuild>1</PrivateBuild>\n"
    "  <InternalProjectName/>\n"
    "  <?note x?>\n"
    "</ProductVersion>\n";

// A file cut short, or broken in the middle, is malformed like any other: the reader
// gives the empty values and always comes to an end.
TEST_F(ProductVersionInfoTest, TruncatedAndMalformedFilesAreMalformedAndTheReadEnds) {
  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  // The inner lambda refers to the caller's content. That holds because ReadWithDeadline returns
  // only after its thread was joined, and otherwise ends the program.
  const auto read = [this](const std::string& content) {
    return ReadWithDeadline([&] { return ReadContent(content); }, content);
  };
  const std::string rich = kRichDocument;
  Values whole;
  whole.codeName = "Brannoc & <Studio>";
  whole.buildNum = 12345;
  whole.privateBuild = true;
  // The complete document has to be read first. Otherwise the cuts below could give empty values
  // for a reason that has nothing to do with the cut.
  ASSERT_EQ(read(rich), whole);
  ASSERT_EQ(read(rich.substr(0, rich.size() - 1)), whole);  // all but the last line end

  // Where each cut stops: just after the first occurrence of the text given.
  const struct {
    const char* what;
    const char* cutAfter;
  } cuts[] = {
      {"in the declaration", "<?xml version=\"1."},
      {"declaration only", "encoding=\"UTF-8\"?>"},
      {"in a comment ahead of the root", "<!-- release"},
      {"in a processing instruction ahead of the root", "<?producer name="},
      {"in the root's name", "<Product"},
      {"in an attribute name", "<ProductVersion ki"},
      {"in an attribute value", "kind=\"rele"},
      {"in a value holding '>'", "b >"},
      {"in the root's start tag, after the values", "b > c'"},
      {"right after the root's start tag", "b > c'>"},
      {"in element text", "<CodeName>Bran"},
      {"in an entity reference", "&am"},
      {"in a CDATA section", "<![CDATA[<Stu"},
      {"at the end of a CDATA section", "<Studio>]]"},
      {"in an end tag", "</CodeNa"},
      {"in a comment inside the root", "<!-- the bu"},
      {"after a child, root unclosed", "</BuildNum>"},
      {"after a child and a line end, root unclosed", "</BuildNum>\n"},
      {"in an empty-element tag", "<InternalProjectName/"},
      {"in a processing instruction inside the root", "<?note x"},
      {"in the root's end tag", "</ProductVer"},
      {"before the root's end tag closes", "</ProductVersion"},
  };
  for (const auto& cut : cuts) {
    const std::size_t at = rich.find(cut.cutAfter);
    // If the document is edited and a text no longer occurs in it, npos plus its length would wrap
    // round and cut at a wrong place, so the test stops here instead.
    ASSERT_NE(at, std::string::npos) << cut.what;
    const std::string content = rich.substr(0, at + std::strlen(cut.cutAfter));
    SCOPED_TRACE(std::string(cut.what) + ": " + Printable(content));
    EXPECT_EQ(read(content), kEmpty);
  }
  // And every other place the file can end early.
  for (std::size_t size = 0; size + 1 < rich.size(); ++size) {
    const std::string content = rich.substr(0, size);
    SCOPED_TRACE(Printable(content));
    EXPECT_EQ(read(content), kEmpty);
  }

  const std::string good = Document(kGoodBody);
  // Unlike the cuts, these are faults that no prefix of the rich document shows: a body without a
  // root, crossed tags, and a complete document with something broken after it.
  const struct {
    const char* what;
    std::string content;
  } broken[] = {
      {"white space only", " \n\t\r\n"},
      {"byte order mark only", "\xEF\xBB\xBF"},
      {"a comment only", "<!-- ProductVersion -->"},
      {"unclosed root, white space after", "<ProductVersion><CodeName>x</CodeName>\n  \n"},
      {"unclosed root, a comment after", "<ProductVersion><CodeName>x</CodeName><!-- c -->"},
      {"unclosed root, CDATA after", "<ProductVersion><CodeName>x</CodeName><![CDATA[y]]>"},
      {"unclosed root, nothing after", "<ProductVersion><CodeName>x</CodeName>"},
      {"closed root, then a comment cut short", good + "<!-- c"},
      {"closed root, then an instruction cut short", good + "<?pi x"},
      {"closed root, then a tag cut short", good + "<Other"},
      {"closed root, then an end tag", good + "</ProductVersion>"},
      {"an end tag only", "</ProductVersion>"},
      {"crossed tags",
       "<ProductVersion><CodeName><BuildNum>1</CodeName></BuildNum></ProductVersion>"},
      {"wrong end tag", "<ProductVersion><CodeName>x</Other></ProductVersion>"},
      {"value without quotes", "<ProductVersion a=1><CodeName>x</CodeName></ProductVersion>"},
      {"value never closed", "<ProductVersion a=\"x><CodeName>x</CodeName></ProductVersion>"},
      {"space before the end tag's name",
       "<ProductVersion><CodeName>x</ CodeName></ProductVersion>"},
      {"space inside '/>'", "<ProductVersion><CodeName/ ></ProductVersion>"},
      {"a lone '<'", "<ProductVersion><CodeName>a < b</CodeName></ProductVersion>"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(std::string(c.what) + ": " + Printable(c.content));
    EXPECT_EQ(read(c.content), kEmpty);
  }
  // Each version object was destroyed inside Read, so a higher count means that a refused document
  // left memory behind.
  EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore);
}

// A version file as the product writes it, with `markup` in one of the places the cases
// below break: the root's attributes, its body (after a first child), and after it.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The attributes bring their own leading space, as in " kind=\"x\"", because they follow the
// root's name directly. The valid CodeName and BuildNum surround the body, so a reader that
// carries on past a fault gives "Brannoc" or 7 instead of the empty values. An empty declaration
// leaves it out.
std::string Versioned(const std::string& rootAttributes, const std::string& body,
                      const std::string& after = std::string(),
                      const std::string& declaration = kDeclaration) {
  return declaration + "<ProductVersion" + rootAttributes + ">\n  <CodeName>Brannoc</CodeName>\n" +
         body + "  <BuildNum>7</BuildNum>\n</ProductVersion>\n" + after;
}

// Both readers take exactly the well-formed XML 1.0 documents: each of these breaks one
// rule (one fault in a document otherwise whole), and gives the empty values on every
// platform. What the product writes, in every layout, is read.
TEST_F(ProductVersionInfoTest, OnlyWellFormedDocumentsAreRead) {
  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  // The case with "junk" in front passes an empty declaration, so the misplaced text is its single
  // fault; with a declaration after it, two rules would be broken.
  const struct {
    const char* what;
    std::string content;
  } notWellFormed[] = {
      {"an unclosed tag", Versioned("", "  <ProductType>Pro\n")},
      {"mismatched tags", Versioned("", "  <ProductType>Pro</productType>\n")},
      {"an end tag with an attribute", Versioned("", "  <ProductType>Pro</ProductType a=\"1\">\n")},
      {"'--' in a comment", Versioned("", "  <!-- one -- two -->\n")},
      {"a comment ending in '--->'", Versioned("", "  <!-- one --->\n")},
      {"'<' in an attribute value", Versioned(" kind=\"a<b\"", "")},
      {"a bare '&' in an attribute value", Versioned(" kind=\"a & b\"", "")},
      {"a bare '&' in text", Versioned("", "  <ProductType>a & b</ProductType>\n")},
      {"a reference without ';'", Versioned("", "  <ProductType>a &amp b</ProductType>\n")},
      {"an undefined entity in text", Versioned("", "  <ProductType>&nbsp;</ProductType>\n")},
      {"an undefined entity in an attribute value", Versioned(" kind=\"&undefined;\"", "")},
      {"two roots", Versioned("", "", "<ProductVersion/>\n")},
      {"text after the root", Versioned("", "", "trailing\n")},
      {"text before the root", "junk" + Versioned("", "", "", "")},
      {"duplicate attributes on the root", Versioned(" a=\"1\" a=\"2\"", "")},
      {"duplicate attributes on a child",
       Versioned("", "  <ProductType x='1' x='1'>Pro</ProductType>\n")},
      {"an element name starting with a digit", Versioned("", "  <1Type>Pro</1Type>\n")},
      {"an attribute name starting with a digit", Versioned(" 1kind=\"x\"", "")},
      {"an element name starting with '-'", Versioned("", "  <-Type>Pro</-Type>\n")},
      {"an attribute without a value", Versioned(" kind", "")},
      {"an attribute value without quotes", Versioned(" kind=x", "")},
      {"attributes without space between", Versioned(" a=\"1\"b=\"2\"", "")},
      {"U+0001 in text", Versioned("",
                                   "  <ProductType>a\x01"
                                   "b</ProductType>\n")},
      {"U+0001 in an attribute value", Versioned(" kind=\"\x01\"", "")},
      {"U+FFFE in text", Versioned("", "  <ProductType>\xef\xbf\xbe</ProductType>\n")},
      {"a reference to U+0001", Versioned("", "  <ProductType>&#1;</ProductType>\n")},
      {"a reference to U+0000", Versioned("", "  <ProductType>&#x0;</ProductType>\n")},
      {"a reference to a surrogate", Versioned("", "  <ProductType>&#xD800;</ProductType>\n")},
      {"a reference to U+FFFE", Versioned("", "  <ProductType>&#xFFFE;</ProductType>\n")},
      {"a reference beyond U+10FFFF", Versioned("", "  <ProductType>&#x110000;</ProductType>\n")},
      {"a reference without digits", Versioned("", "  <ProductType>&#;</ProductType>\n")},
      {"']]>' in text", Versioned("", "  <ProductType>a]]>b</ProductType>\n")},
      {"a processing instruction named XML", Versioned("", "  <?XML x?>\n")},
      {"white space before the declaration", Versioned("", "", "", "\n<?xml version=\"1.0\"?>\n")},
      {"a comment before the declaration",
       Versioned("", "", "", "<!-- c --><?xml version=\"1.0\"?>\n")},
      {"a declaration without a version", Versioned("", "", "", "<?xml encoding=\"UTF-8\"?>\n")},
      {"a declaration of version 2.0", Versioned("", "", "", "<?xml version=\"2.0\"?>\n")},
      {"a declaration in the wrong order",
       Versioned("", "", "", "<?xml encoding=\"UTF-8\" version=\"1.0\"?>\n")},
      {"a declaration with a bad standalone",
       Versioned("", "", "", "<?xml version=\"1.0\" standalone=\"maybe\"?>\n")},
      {"a declaration with something else",
       Versioned("", "", "", "<?xml version=\"1.0\" x=\"y\"?>\n")},
      {"a second declaration",
       Versioned("", "", "", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?>\n")},
  };
  for (const auto& c : notWellFormed) {
    SCOPED_TRACE(std::string(c.what) + ": " + Printable(c.content));
    EXPECT_EQ(ReadContent(c.content), kEmpty);
  }

  Values sample{"Brannoc Design", "Commercial", "INT", "27.0", "Nightjar", 4021, 118, false};
  // What a document from Versioned gives when its body adds no known field.
  Values plain;
  plain.codeName = "Brannoc";
  plain.buildNum = 7;
  // These keep the strict rules above from going too far. The first two hold the same values in
  // different layouts and must compare equal to the same sample. In the mixed case the language
  // code is put together from a reference to "I", a plain "N" and a CDATA "T", which gives "INT".
  // Version 1.1 is accepted, while 2.0 is refused above.
  const struct {
    const char* what;
    std::string content;
    Values expected;
  } wellFormed[] = {
      {"the driver's sample file",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProductVersion>\n"
       "  <CodeName>Brannoc Design</CodeName>\n  <ProductType>Commercial</ProductType>\n"
       "  <LanguageCode>INT</LanguageCode>\n  <ShortVersionString>27.0</ShortVersionString>\n"
       "  <BuildNum>4021</BuildNum>\n  <ProjectBuildNum>118</ProjectBuildNum>\n"
       "  <PrivateBuild>false</PrivateBuild>\n"
       "  <InternalProjectName>Nightjar</InternalProjectName>\n"
       "</ProductVersion>\n",
       sample},
      {"pretty-printed, CR LF, a byte order mark",
       "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\r\n"
       "<ProductVersion>\r\n  <CodeName>\r\n    Brannoc Design\r\n  </CodeName>\r\n"
       "  <ProductType>\r\n    Commercial\r\n"
       "  </ProductType>\r\n  <LanguageCode>\r\n    INT\r\n  </LanguageCode>\r\n"
       "  <ShortVersionString>\r\n    27.0\r\n  </ShortVersionString>\r\n"
       "  <BuildNum>\r\n    4021\r\n  </BuildNum>\r\n  <ProjectBuildNum>\r\n    118\r\n"
       "  </ProjectBuildNum>\r\n  <PrivateBuild>\r\n    false\r\n  </PrivateBuild>\r\n"
       "  <InternalProjectName>\r\n    Nightjar\r\n  </InternalProjectName>\r\n"
       "</ProductVersion>\r\n",
       sample},
      {"on one line, no declaration",
       "<ProductVersion><CodeName>Brannoc</CodeName><BuildNum>7</BuildNum></ProductVersion>",
       plain},
      {"comments, instructions, CDATA, references and attributes",
       Versioned(" kind='release' note=\"a &gt; b &amp; &quot;c&quot; &#x20AC; > d\"",
                 "  <!-- generated - by - make -->\n  <?producer make-version?>\n"
                 "  <Extra a=\"1\" b='2'/>\n  <LanguageCode>&#x49;N<![CDATA[T]]></LanguageCode>\n",
                 "<!-- end -->\n<?done?>\n", "<?xml version=\"1.0\"?>\n<!-- start -->\n"),
       [&] {
         Values v = plain;
         v.languageCode = "INT";
         return v;
       }()},
      {"a later version 1.x declaration", Versioned("", "", "", "<?xml version=\"1.1\"?>"), plain},
  };
  for (const auto& c : wellFormed) {
    SCOPED_TRACE(std::string(c.what) + ": " + Printable(c.content));
    EXPECT_EQ(ReadContent(c.content), c.expected);
  }
  // Covers the refused and the accepted documents together: neither may leave a block behind.
  EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore);
}

TEST_F(ProductVersionInfoTest, AFileOfExactly1MiBIsRead) {
  std::string content = Document(kGoodBody);
  // The filler makes up the difference to 1048576 bytes and goes in ahead of the root's end tag,
  // where line ends change no field. The limit is inclusive: this size is read, and the larger
  // file among the unusable ones is not.
  content.insert(content.find("</ProductVersion>"), std::string((1u << 20) - content.size(), '\n'));
  ASSERT_EQ(content.size(), 1u << 20);
  EXPECT_EQ(ReadContent(content), kGood);
}

TEST_F(ProductVersionInfoTest, MissingOrUnusableLocationsGiveTheEmptyValues) {
  EXPECT_EQ(Read(IO::Location((scratch_ / "missing.xml").string().c_str())), kEmpty);
  EXPECT_EQ(Read(IO::Location(scratch_.string().c_str())), kEmpty);  // a directory
  EXPECT_EQ(Read(IO::Location()), kEmpty);
  Write(Document(kGoodBody));
  // Here the location itself is at fault: a name that holds a separator and ".." is appended to a
  // valid folder.
  IO::Location unusable(scratch_.string().c_str());
  unusable.AppendToLocal(IO::Name("../ProductVersion.xml"));
  EXPECT_EQ(Read(unusable), kEmpty);
}

TEST_F(ProductVersionInfoTest, CountsTheConstructionsThatOpenedAFile) {
  Write(Document(kGoodBody));
  // The count is not part of the fixture, so it has to start from zero here.
  SUTesting::ResetVersionFileReadCount();
  Read(FileLocation());
  Read(FileLocation());
  Read(IO::Location((scratch_ / "missing.xml").string().c_str()));
  Read(IO::Location());
  // The two reads of the existing file count. The missing file and the empty location do not,
  // because no file was opened for them.
  EXPECT_EQ(SUTesting::VersionFileReadCount(), 2u);
  Write("malformed");
  Read(FileLocation());
  // A malformed file counts as well: it was opened, and what its content is worth plays no part.
  EXPECT_EQ(SUTesting::VersionFileReadCount(), 3u);
  SUTesting::ResetVersionFileReadCount();
  EXPECT_EQ(SUTesting::VersionFileReadCount(), 0u);
}

TEST_F(ProductVersionInfoTest, TellsWhatItMadeOfTheLastFileItFound) {
  using Outcome = SUTesting::VersionFileOutcome;
  struct Case {
    const char* name;
    std::string content;
    Outcome outcome;
  };
  const Case cases[] = {
      {"good", Document(kGoodBody), Outcome::Read},
      {"no values", Document(""), Outcome::Read},
      {"another root", "<Other/>", Outcome::NotWellFormed},
      {"unclosed", "<ProductVersion>", Outcome::NotWellFormed},
      {"UTF-16", std::string("\xFF\xFE<\0P\0/\0>\0", 10), Outcome::Utf16},
      {"Latin-1", Document(Element("CodeName", "J\xFCrgen")), Outcome::NotUtf8},
      {"NUL", std::string("<P\0/>", 5), Outcome::NotUtf8},
      {"over 1 MiB", Document(std::string(1u << 20, ' ')), Outcome::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.content);
    SUTesting::ResetVersionFileReadCount();
    Read(FileLocation());
    EXPECT_EQ(SUTesting::VersionFileReadCount(), 1u);
    EXPECT_EQ(SUTesting::LastVersionFileOutcome(), c.outcome);
  }
  SUTesting::ResetVersionFileReadCount();
  Read(IO::Location((scratch_ / "missing.xml").string().c_str()));
  EXPECT_EQ(SUTesting::VersionFileReadCount(), 0u);
  EXPECT_EQ(SUTesting::LastVersionFileOutcome(), Outcome::None);
}

#if defined(_WIN32)
// A handle without sharing refuses every other open, this process's own too.
TEST_F(ProductVersionInfoTest, AFileHeldWithoutSharingIsWaitedForThenTakenAsUnreadable) {
  using Outcome = SUTesting::VersionFileOutcome;
  Write(Document(kGoodBody));
  HANDLE held = ::CreateFileW(File().wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SUTesting::ResetVersionFileReadCount();
  EXPECT_EQ(Read(FileLocation()), kEmpty);
  EXPECT_EQ(SUTesting::VersionFileReadCount(), 1u);
  EXPECT_EQ(SUTesting::LastVersionFileOutcome(), Outcome::Locked);

  // Let go while the read waits: then it is read.
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::CloseHandle(held);
  });
  EXPECT_EQ(Read(FileLocation()), kGood);
  release.join();
  EXPECT_EQ(SUTesting::LastVersionFileOutcome(), Outcome::Read);
}
#endif

TEST_F(ProductVersionInfoTest, AllocationFailuresPassAndLeaveNothingBehind) {
  const std::string longText(100, 'L');
  Write(Document(Element("CodeName", longText) + Element("ProductType", longText) +
                 Element("LanguageCode", longText) + Element("ShortVersionString", longText) +
                 Element("InternalProjectName", longText) + Element("BuildNum", "7") +
                 Element("PrivateBuild", "1")));
  // Built ahead of the sweep, so that the allocations exercised inside it belong to the read and
  // not to making the location.
  const IO::Location location = FileLocation();
  for (const bool persistent : {false, true}) {
    // The body asks for the complete values, so a run that reaches these checks with a text cut
    // short or a number lost fails the test.
    const std::size_t failures = HostTests::SweepAllocationFailures(persistent, [&] {
      const Values v = Read(location);
      EXPECT_EQ(v.codeName, longText);
      EXPECT_EQ(v.internalName, longText);
      EXPECT_EQ(v.buildNum, 7);
      EXPECT_TRUE(v.privateBuild);
    });
    // A sweep that hardly made anything fail would prove nothing, so more than five failures are
    // required in both modes.
    EXPECT_GT(failures, 5u);
  }
}

}  // namespace
