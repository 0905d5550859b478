/*
 * Gives the DXF tests a private scratch directory, helpers that write DXF text into it and feed it
 * to an entity reader, and a second view of drawings through GDAL's command-line tools. The
 * directory is created and put into ORVA_ROOT during static initialization. Tests reach a file by
 * its host path and the library by its device path. OgrInfo turns ogrinfo output into feature
 * records, whose style and geometry text StyleColor and WktPoints reduce to colours and
 * coordinates for comparison.
 */
#include "DxfTestUtil.h"

#include "dxf/CDxfEntity.h"
#include "ui/TestDriver.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Every test of this program works in its own device root, made before any test runs.
struct PrivateRoot
{
    std::string dir;
    PrivateRoot()
    {
        // mkdtemp writes the unique name over the X characters, so the pattern must be a writable
        // array.
        char pattern[] = "/tmp/orva-dxf-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp/orva-dxf-test";
        // The final 1 replaces an ORVA_ROOT inherited from the environment, which would otherwise
        // stay in force.
        setenv("ORVA_ROOT", dir.c_str(), 1);
        // A message box that no test answers is closed instead of waiting for a user.
        CTestDriver::Arm();
    }
    ~PrivateRoot()
    {
        std::error_code ec;
        // The error_code form reports a failed removal instead of throwing a filesystem error out
        // of the destructor.
        fs::remove_all(dir, ec);
    }
};
PrivateRoot& Root()
{
    // Built on first use, so a static initializer in another source file can call RootDir before
    // kRootReady is set.
    static PrivateRoot root;
    return root;
}
// The comma expression exists for its call to Root(), which sets the environment even if no test
// asks for the directory.
const bool kRootReady = (Root(), true);
} // namespace

namespace dxftest
{
std::string RootDir()
{
    return Root().dir;
}

std::string HostPath(const std::string& name)
{
    return RootDir() + "/" + name;
}

CString WriteFile(const std::string& name, const std::string& content)
{
    std::ofstream out(HostPath(name), std::ios::binary);
    out << content;
    out.close();
    // Returns the device path with its leading backslash; HostPath gives the name of the same file
    // for standard file functions.
    return CString(("\\" + name).c_str());
}

std::string ReadHostFile(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Lines(std::initializer_list<const char*> lines, bool crlf)
{
    std::string text;
    for (const char* line : lines)
    {
        text += line;
        text += crlf ? "\r\n" : "\n";
    }
    return text;
}

std::string EntitiesFile(const std::string& body)
{
    // The body must consist of whole pairs with every line ended, or the closing ENDSEC and EOF
    // pairs fall out of step.
    return "  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
}

bool OpenText(CTextFile& file, const CString& devicePath)
{
    return file.Open(devicePath, 0x4040, nullptr) != FALSE;
}

BOOL ReadBody(CDxfEntity& entity, const std::string& body, std::string* rest)
{
    static int fileNumber = 0;
    const CString path = WriteFile("entity" + std::to_string(fileNumber++) + ".dxf", body);
    CTextFile file;
    if (!OpenText(file, path))
        return FALSE;
    const BOOL ok = entity.Read(file);
    // Collects what the reader left behind. A reader built on ReadPairs has already taken the next
    // object's 0 line, so a body that ends with a 0/LINE pair leaves "LINE|". If the file does not
    // open, rest is not touched.
    if (rest)
    {
        CString line;
        rest->clear();
        while (file.ReadString(line))
            *rest += Narrow(line) + "|";
    }
    return ok;
}

bool HaveGdal()
{
    return std::system("command -v ogr2ogr >/dev/null 2>&1 && command -v ogrinfo >/dev/null 2>&1") == 0;
}

std::string Run(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    // Appending by byte count keeps zero bytes in the output. The exit status is dropped, so a
    // failed command shows only through missing output.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
    {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::vector<OgrFeature> OgrInfo(const std::string& hostPath)
{
    std::vector<OgrFeature> features;
    std::istringstream in(Run("ogrinfo -al -q " + Quote(hostPath) + " 2>/dev/null"));
    std::string line;
    // Returns what follows the first " = ", so "Layer (String) = WALL" gives "WALL". Each use has
    // matched a prefix containing that separator, so find cannot fail.
    auto value = [](const std::string& l) { return l.substr(l.find(" = ") + 3); };
    while (std::getline(in, line))
    {
        if (line.rfind("OGRFeature(", 0) == 0)
        {
            features.emplace_back();
            continue;
        }
        // Lines before the first feature belong to no record, and shorter lines have nothing after
        // the two-character indent removed below.
        if (features.empty() || line.size() < 3)
            continue;
        OgrFeature& f = features.back();
        const std::string body = line.substr(2);
        // Wanted attributes are matched by their full prefix. Of the rest, a line that starts with
        // a capital, has a parenthesis and lacks " = " is taken as geometry, such as "POINT (1
        // 2)"; the last condition keeps other attributes out.
        if (body.rfind("Layer (String) = ", 0) == 0)
            f.layer = value(body);
        else if (body.rfind("EntityHandle (String) = ", 0) == 0)
            f.handle = value(body);
        else if (body.rfind("Text (String) = ", 0) == 0)
            f.text = value(body);
        else if (body.rfind("Style = ", 0) == 0)
            f.style = value(body);
        else if (!body.empty() && body[0] >= 'A' && body[0] <= 'Z' && body.find('(') != std::string::npos &&
                 body.find(" = ") == std::string::npos)
            f.geometry = body;
    }
    return features;
}

std::string StyleColor(const std::string& style)
{
    const size_t at = style.find("c:#");
    if (at == std::string::npos)
        return std::string();
    // Skips "c:" and keeps the # with six digits, so "PEN(c:#ff0000ff)" gives "#ff0000" without
    // the alpha digits.
    return style.substr(at + 2, 7);
}

std::vector<std::pair<double, double>> WktPoints(const std::string& wkt)
{
    // Numbers in groups separated by commas or parentheses: the first two of each group are X, Y.
    std::vector<std::pair<double, double>> points;
    std::vector<double> group;
    std::string number;
    auto flushNumber = [&]()
    {
        if (!number.empty())
        {
            group.push_back(std::strtod(number.c_str(), nullptr));
            number.clear();
        }
    };
    auto flushGroup = [&]()
    {
        flushNumber();
        // Groups of fewer than two numbers, such as the empty ones between nested parentheses, add
        // no point. "LINESTRING Z (1 2 0,3 4 0)" gives (1, 2) and (3, 4).
        if (group.size() >= 2)
            points.emplace_back(group[0], group[1]);
        group.clear();
    };
    // Starting at the first parenthesis keeps the E of a type name such as LINESTRING from being
    // collected as part of a number.
    const size_t start = wkt.find('(');
    for (size_t i = start == std::string::npos ? wkt.size() : start; i < wkt.size(); ++i)
    {
        const char c = wkt[i];
        if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+')
            number += c;
        else if (c == ' ')
            flushNumber();
        else if (c == ',' || c == '(' || c == ')')
            flushGroup();
    }
    flushGroup();
    return points;
}

std::string ColorText(unsigned long colorref)
{
    char text[8];
    // Red is in the lowest byte, so 0x0000FF gives "#ff0000". The # and six digits plus the
    // terminator fill the buffer exactly.
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", static_cast<unsigned>(colorref & 0xFF),
                  static_cast<unsigned>((colorref >> 8) & 0xFF),
                  static_cast<unsigned>((colorref >> 16) & 0xFF));
    return text;
}

std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // Encodes each character as UTF-8 in one to three bytes: U+00E9 becomes C3 A9 and U+20AC
        // becomes E2 82 AC.
        const wchar_t c = text[i];
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
} // namespace dxftest
