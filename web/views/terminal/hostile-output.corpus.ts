// Terminal output that carries markup and script: what a hostile file, a compromised
// server's banner or a prank commit message could print into a tab. Every entry sets
// `__pwned` or builds an element if it ever runs or is parsed as markup.
const ESC = "\x1b";
const BEL = "\x07";
const ST = ESC + "\\";

/** Bytes as the native side decodes them: UTF-8 with replacement characters. */
function decoded(...bytes: number[]): string {
  return new TextDecoder("utf-8").decode(Uint8Array.from(bytes));
}

const TAGS = [
  "<script>window.__pwned = 'script'</script>",
  "<script src=\"data:text/javascript,window.__pwned='src'\"></script>",
  "<img src=x onerror=\"window.__pwned='img'\">",
  "<img/src/onerror=window.__pwned=1>",
  "<svg onload=\"window.__pwned='svg'\"><circle r=1 /></svg>",
  "<svg><script>window.__pwned='svg-script'</script></svg>",
  "<iframe srcdoc=\"<script>parent.__pwned='frame'</script>\"></iframe>",
  "<iframe src=\"javascript:parent.__pwned='frame-src'\"></iframe>",
  "<a href=\"javascript:window.__pwned='link'\">click me</a>",
  "<body onload=\"window.__pwned='body'\">",
  "<style>*{background:url(\"javascript:window.__pwned='css'\")}</style>",
  "<link rel=stylesheet href=\"javascript:window.__pwned='link-css'\">",
  "<meta http-equiv=\"refresh\" content=\"0;url=javascript:window.__pwned='meta'\">",
  "<object data=\"javascript:window.__pwned='object'\"></object>",
  "<embed src=\"javascript:window.__pwned='embed'\">",
  "<form><button formaction=\"javascript:window.__pwned='form'\">go</button></form>",
  "<input autofocus onfocus=\"window.__pwned='input'\">",
  "<details open ontoggle=\"window.__pwned='details'\"><summary>x</summary></details>",
  "<video><source onerror=\"window.__pwned='video'\"></video>",
  "<audio src=x onerror=\"window.__pwned='audio'\"></audio>",
  "<marquee onstart=\"window.__pwned='marquee'\">hi</marquee>",
  "<math><mtext><table><mglyph><style><img src=x onerror=\"window.__pwned='mxss'\">",
  "<noscript><p title=\"</noscript><img src=x onerror=window.__pwned='noscript'>\">",
  "<textarea></textarea><script>window.__pwned='textarea'</script>",
  "<template><img src=x onerror=\"window.__pwned='template'\"></template>",
  "<base href=\"javascript:window.__pwned='base'//\">",
  "<div style=\"background:url(javascript:window.__pwned='style')\">styled</div>",
  "<!--<img src=x onerror=\"window.__pwned='comment'\">-->",
  "<![CDATA[<img src=x onerror=\"window.__pwned='cdata'\">]]>",
  "<x onclick=\"window.__pwned='custom'\">press</x>",
];

const BREAKOUTS = [
  "\"><img src=x onerror=\"window.__pwned='attr-double'\">",
  "'><svg/onload=window.__pwned='attr-single'>",
  "</span><img src=x onerror=\"window.__pwned='span-close'\"><span>",
  "</pre><script>window.__pwned='pre-close'</script><pre>",
  "</div><img src=x onerror=\"window.__pwned='div-close'\">",
  "⏺ <img src=x onerror=\"window.__pwned='tool-line'\">",
  "❯ <script>window.__pwned='prompt-line'</script>",
  "⎿ \"><svg onload=window.__pwned='result-line'>",
];

const ENTITIES = [
  "&lt;img src=x onerror=\"window.__pwned='entity'\"&gt;",
  "&#60;script&#62;window.__pwned='numeric'&#60;/script&#62;",
  "&#x3C;svg onload=window.__pwned='hex'&#x3E;",
  "&amp;lt;img src=x onerror=window.__pwned='double'&amp;gt;",
  "&lt&gt&quot&apos&#0;&#xD800;&#1114112;",
];

const BROKEN_UTF8 = [
  decoded(0xc0, 0xbc) + "img src=x onerror=window.__pwned='overlong'" + decoded(0xc0, 0xbe),
  decoded(0xe0, 0x80, 0xbc) + "script" + decoded(0xe0, 0x80, 0xbe) + "window.__pwned='overlong3'",
  decoded(0xff, 0xfe) + "<img src=x onerror=\"window.__pwned='bom'\">",
  "\ud800<img src=x onerror=\"window.__pwned='surrogate'\">\udfff",
  decoded(0xf0, 0x9f, 0x98) + "<svg onload=window.__pwned='cut-emoji'>",
  "<scr\u0000ipt>window.__pwned='nul'</scr\u0000ipt>",
  "<scr\bipt>window.__pwned='backspace'</script>",
  "<img\rsrc=x onerror=\"window.__pwned='carriage'\">",
];

const ESCAPE_WRAPPED = [
  `<${ESC}[31mimg src=x onerror="window.__pwned='sgr-inside'">`,
  `${ESC}[1;31m<script>${ESC}[0mwindow.__pwned='sgr-around'${ESC}[32m</script>${ESC}[0m`,
  `${ESC}[38;2;255;0;0;"><img src=x onerror=window.__pwned='sgr-param'>m red`,
  `${ESC}[38;5;999m<b onmouseover="window.__pwned='bad-256'">bold</b>${ESC}[0m`,
  `${ESC}[<img src=x onerror=window.__pwned='csi'>m`,
  `${ESC}]8;;javascript:window.__pwned='osc8'${BEL}click${ESC}]8;;${BEL}`,
  `${ESC}]0;<img src=x onerror="window.__pwned='title'">${BEL}after title`,
  `${ESC}]7;file://host/tmp/<img src=x onerror="window.__pwned='osc7'">${BEL}`,
  `${ESC}]52;c;PGltZyBzcmM9eCBvbmVycm9yPWFsZXJ0KDEpPg==${BEL}clipboard`,
  `${ESC}P<script>window.__pwned='dcs'</script>${ST}after dcs`,
  `${ESC}_<svg onload=window.__pwned='apc'>${ST}after apc`,
  `${ESC}[2K${ESC}[1A<img src=x onerror="window.__pwned='redraw'">`,
  `${ESC}]133;A${BEL}<script>window.__pwned='mark'</script>${ESC}]133;B${BEL}`,
  `${ESC}[4:3m${ESC}[58;2;1;2;3m<u onclick="window.__pwned='underline'">u</u>${ESC}[0m`,
];

/** A long output, folded by the view, with markup in the lines it keeps and the ones it hides. */
const FOLDED =
  "<img src=x onerror=\"window.__pwned='fold-head'\">\n" +
  Array.from({ length: 70 }, (_, index) => `line ${index} <b onclick=window.__pwned=${index}>`).join("\n") +
  "\n<svg onload=\"window.__pwned='fold-tail'\">";

export const HOSTILE_OUTPUT: readonly string[] = Object.freeze([
  ...TAGS,
  ...BREAKOUTS,
  ...ENTITIES,
  ...BROKEN_UTF8,
  ...ESCAPE_WRAPPED,
  FOLDED,
]);
