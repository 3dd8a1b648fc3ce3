import { describe, expect, it } from "vitest";
import { abbreviateHome, cwdFromOsc7 } from "./working-directory";

const ESC = "\x1b";
const BEL = "\x07";

describe("cwdFromOsc7", () => {
  it.each([
    [`${ESC}]7;file://mac.local/Users/ann/src/app${BEL}`, "/Users/ann/src/app"],
    [`before${ESC}]7;file:///home/ann/My%20Docs${ESC}\\after`, "/home/ann/My Docs"],
    [`${ESC}]7;file://host/tmp/100%zz${BEL}`, null],
    [`${ESC}]7;file://host/srv/unterminated`, "/srv/unterminated"],
    [`${ESC}]0;title${BEL}`, null],
    // Guards a folder whose encoded line breaks reached a context block's location line and ran.
    [`${ESC}]7;file://host/tmp%0atouch%20~/PWNED%0a${BEL}`, null],
    [`${ESC}]7;file://host/tmp/%1b[31mred${BEL}`, null],
    ["no report here", null],
  ])("reads %j as %j", (chunk, expected) => {
    expect(cwdFromOsc7(chunk)).toBe(expected);
  });
});

describe("abbreviateHome", () => {
  it.each([
    ["/Users/ann/src/app", "~/src/app"],
    ["/Users/Shared/x", "~/x"],
    ["/Users/ann", "~"],
    ["/home/ann/src", "~/src"],
    ["/home/ann", "~"],
    ["/root", "~"],
    ["/root/work", "~/work"],
    ["/rootfs/etc", "/rootfs/etc"],
    ["/private/tmp", "/private/tmp"],
    ["/srv/home/ann", "/srv/home/ann"],
  ])("writes %s as %s", (path, expected) => {
    expect(abbreviateHome(path)).toBe(expected);
  });
});
