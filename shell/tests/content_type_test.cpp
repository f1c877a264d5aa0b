/*
 * Checks how an asset gets its content type: known leading bytes decide first, then the extension,
 * and text/html is the answer when neither is known. The first test gives real signatures, the
 * second uses bytes without one so that the path alone decides. SVG and page payloads are the
 * exceptions to the byte check.
 */
#include "core/assets/content_type.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes come as a std::string because it carries its length, so zero bytes inside a signature
// count.
std::string_view typeOf(std::string_view path, const std::string& bytes) {
    return velmo::contentTypeFor(path,
                                 std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

TEST(ContentType, SignaturesDecideBeforeTheExtension) {
    struct Case {
        const char* path;
        std::string bytes;
        const char* type;
    };
    // The explicit lengths keep zero bytes: built from a plain literal, the icon's string would
    // end before its first byte. WebP and WAV both begin with RIFF, so the name after the four
    // size bytes must decide. Paths without an extension, such as "apple-icon", rest on the bytes
    // alone.
    const Case cases[] = {
        {"opengraph-image", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "image/png"},
        {"apple-icon", std::string("\x89PNG\r\n\x1a\n", 8), "image/png"},
        {"img/a.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
        {"fonts/inter.woff2", std::string("wOF2\0\1\0\0", 8), "application/font-woff"},
        {"sounds/ring.mp3", std::string("ID3\3\0\0\0", 7), "audio/mpeg"},
        {"sounds/raw.mp3", std::string("\xFF\xFB\x90\x64", 4), "audio/mpeg"},
        {"sounds/notification.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "audio/wav"},
        {"docs/offer.pdf", "%PDF-1.7\n", "application/pdf"},
        {"favicon.ico", std::string("\0\0\1\0\1\0", 6), "image/vnd.microsoft.icon"},
        {"sitemap.xml", "<?xml version=\"1.0\"?><urlset/>", "text/xml"},
        {"cabinet/index.html", "<!DOCTYPE html><html>", "text/html"},
        {"page", "  \n<html lang=\"ru\">", "text/html"},
        // A page payload is text, whatever the extension table would say of its start.
        {"cabinet/index.txt", "1:\"$Sreact.fragment\"", "text/plain"},
        // An SVG is never sniffed: its XML prolog must not make it text/xml.
        {"icons/logo.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
        {"icons/plain.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
    };
    for (const Case& c : cases) EXPECT_EQ(typeOf(c.path, c.bytes), c.type) << c.path;
}

TEST(ContentType, ExtensionTable) {
    struct Case {
        const char* path;
        const char* type;
    };
    // The last extension counts: "archive.tar.gz" is looked up as gz, which the table lacks, and
    // falls to text/html like a name with no known extension.
    const Case cases[] = {
        {"a.css", "text/css"},
        {"a.less", "text/css"},
        {"a.sass", "text/css"},
        {"a.styl", "text/css"},
        {"a.csv", "text/csv"},
        {"a.html", "text/html"},
        {"a.js", "text/javascript"},
        {"chunks/worker.mjs", "text/javascript"},
        {"manifest.json", "application/json"},
        {"a.jsonld", "application/ld+json"},
        {"a.mp4", "video/mp4"},
        {"a.bin", "application/octet-stream"},
        {"a.rtf", "application/rtf"},
        {"a.txt", "text/plain"},
        {"site.webmanifest", "text/html"},
        {".well-known/apple-app-site-association", "text/html"},
        {"archive.tar.gz", "text/html"},
        {"a.JS", "text/html"},  // extensions are compared as they stand
    };
    for (const Case& c : cases) EXPECT_EQ(typeOf(c.path, "plain text, no signature"), c.type) << c.path;
}
