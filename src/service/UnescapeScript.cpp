#include "service/UnescapeScript.h"

#include "scripting/ScriptEngine.h"

namespace lumora {

Text UnescapeScript() {
    // Byte for byte as stored; every backslash is one backslash of the JavaScript source.
    static const char* const kLines[] = {
        R"js(function ToUnicode(str){)js",
        R"js(return escape(str).replace(/%/g,"\\").toLowerCase();})js",
        R"js(function UnUnicode(str){return unescape(str.replace(/\\/g, "%"));})js",
        R"js(function native2ascii(strNative){var output="";for(var i=0;i<strNative.length;i++){var c=strNative.charAt(i);var cc=strNative.charCodeAt(i);if(cc>0xff)output+="\\u"+toHex(cc>>8)+toHex(cc&0xff);else output+=c;}return output;}var hexChars="0123456789ABCDEF";)js",
        R"js(function toHex(n){var nH=(n>>4)&0x0f;var nL=n&0x0f;return hexChars.charAt(nH)+hexChars.charAt(nL);})js",
    };
    Text script;
    for (const char* line : kLines) {
        if (!script.isEmpty()) script += "\r\n";
        script += line;
    }
    return script;
}

Text UnescapeUnicodeByScript(const Text& text) {
    ScriptEngine engine;
    engine.Create();  // a second control, replacing the one made at construction
    engine.SetLanguage();
    engine.ExecuteStatement(UnescapeScript());
    return engine.Run("UnUnicode", {text}).toByteArray();
}

}  // namespace lumora
