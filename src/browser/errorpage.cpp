/*
 * Builds a self-contained HTML page shown when loading fails. The error kind picks a fixed Chinese
 * headline and explanation, and the failing address is shown escaped under them. A retry button
 * reloads the address. The page text is pieced together from two constant fragments with the
 * headline between them.
 */
#include "browser/errorpage.h"

namespace qelmar {

namespace {

// The skin's colours: the dark red of the artwork (bright in the middle, darker towards the
// edges), the gold of its frames and of the version text, the pale text of the message box
// and the red of its buttons.
constexpr char kPageHead[] =
    "<!DOCTYPE html>"
    "<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
    "<title>";
// This fragment closes the title that kPageHead opened and ends inside the h1, so it must follow
// the headline and come before it again.
constexpr char kPageStyle[] =
    "</title><style>"
    "html,body{margin:0;padding:0;height:100%;}"
    "body{display:flex;align-items:center;justify-content:center;overflow:hidden;"
    "background:#410707 radial-gradient(ellipse at center,#881d16 0%,#5f0f0c 55%,#410707 100%);"
    "color:#ffecf7;cursor:default;-webkit-user-select:none;user-select:none;"
    "font-family:\"Microsoft YaHei\",\"WenQuanYi Micro Hei\",\"Noto Sans CJK SC\",sans-serif;}"
    ".box{box-sizing:border-box;width:480px;max-width:calc(100% - 32px);padding:20px 28px 22px;"
    "border:1px solid #cbae5b;background:rgba(45,4,4,0.55);text-align:center;}"
    "h1{margin:0 0 10px;font-size:20px;line-height:28px;font-weight:bold;color:#cbae5b;}"
    ".rule{height:1px;margin:0 0 14px;"
    "background:linear-gradient(to right,rgba(203,174,91,0),#cbae5b,rgba(203,174,91,0));}"
    "p{margin:0 0 10px;font-size:13px;line-height:21px;text-wrap:balance;}"
    ".address{margin:0 0 16px;font-size:11px;line-height:16px;color:#c9a9a0;"
    "word-break:break-all;max-height:32px;overflow:hidden;}"
    "button{font:inherit;font-size:14px;line-height:20px;padding:6px 34px;margin:0;"
    "color:#fff6e0;background:#ac1b13;border:1px solid #cbae5b;border-radius:3px;"
    "cursor:pointer;outline:none;}"
    "button:hover{background:#c42a1f;}"
    "button:active{background:#8e140e;}"
    "</style></head><body><div class=\"box\"><h1>";

}  // namespace

// The label of the retry button.
const char kErrorPageRetry[] = "重新加载";

// kOther, and any value the switch does not name, falls through to the general text after it.
ErrorPageText ErrorPageTextOf(LoadErrorKind kind) {
    switch (kind) {
        case LoadErrorKind::kCannotConnect:
            return {"无法连接到游戏服务器",
                    "游戏服务器没有接受连接，可能正在维护或暂时关闭。请稍后重新加载。"};
        case LoadErrorKind::kHostNotFound:
            return {"找不到游戏服务器",
                    "无法查到游戏服务器的地址。请检查网络连接是否正常，然后重新加载。"};
        case LoadErrorKind::kTimedOut:
            return {"连接游戏服务器超时",
                    "游戏服务器长时间没有回应，可能是网络较慢或服务器繁忙。请稍后重新加载。"};
        case LoadErrorKind::kConnectionLost:
            return {"与游戏服务器的连接中断",
                    "页面还没有加载完，连接就断开了。请检查网络连接，然后重新加载。"};
        case LoadErrorKind::kBadReply:
            return {"游戏服务器的回应有误",
                    "收到的数据无法识别，服务器可能正在维护。请稍后重新加载。"};
        case LoadErrorKind::kSecureConnection:
            return {"无法建立安全连接",
                    "与游戏服务器之间的加密连接没有建立起来，网络可能受到干扰。"
                    "请检查网络连接，然后重新加载。"};
        case LoadErrorKind::kOther:
            break;
    }
    return {"页面加载失败", "页面没有加载成功。请检查网络连接，然后重新加载。"};
}

// Escapes the five characters that matter in HTML text and quoted attributes; all other bytes,
// UTF-8 included, are copied as they are. `a<b&"` becomes `a&lt;b&amp;&quot;`.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// The headline goes in twice, as the title and as the h1. Only the address is escaped; the
// headline and explanation are fixed strings from ErrorPageTextOf.
std::string ErrorPageHtml(LoadErrorKind kind, const std::string& url) {
    const ErrorPageText text = ErrorPageTextOf(kind);
    std::string html = kPageHead;
    html += text.headline;
    html += kPageStyle;
    html += text.headline;
    html += "</h1><div class=\"rule\"></div><p>";
    html += text.explanation;
    html += "</p><div class=\"address\">";
    html += EscapeHtml(url);
    // The page stands at the failing address: reloading it asks for that address again, as
    // an ordinary navigation of the view.
    html += "</div><button id=\"retry\" type=\"button\" autofocus onclick=\"location.reload()\">";
    html += kErrorPageRetry;
    html += "</button></div></body></html>";
    return html;
}

}  // namespace qelmar
