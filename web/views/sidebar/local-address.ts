/** The plain-HTTP address of a port on this machine, as the process monitor opens it. */
export function localAddress(port: number): string {
  return `http://localhost:${port}`;
}
