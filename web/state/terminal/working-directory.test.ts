import { describe, expect, it } from "vitest";
import { pathFromOsc7Payload } from "./command-marks";
import { abbreviateHome } from "./working-directory";

describe("pathFromOsc7Payload", () => {
  it.each([
    ["file://mac.local/Users/ann/src/app", "/Users/ann/src/app"],
    ["file:///home/ann/My%20Docs", "/home/ann/My Docs"],
    ["file://host/tmp/100%zz", null],
    ["file://host/srv/unterminated", "/srv/unterminated"],
    // Guards a folder whose encoded line breaks reached a context block's location line and ran.
    ["file://host/tmp%0atouch%20~/PWNED%0a", null],
    ["file://host/tmp/%1b[31mred", null],
  ])("reads %j as %j", (payload, expected) => {
    expect(pathFromOsc7Payload(payload)).toBe(expected);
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
