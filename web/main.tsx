import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./style/index.css";

function windowRole(): string {
  return new URLSearchParams(window.location.search).get("window") ?? "main";
}

function RootView({ role }: { role: string }) {
  return <main data-window-role={role}>Pimlet — {role}</main>;
}

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <RootView role={windowRole()} />
    </StrictMode>,
  );
}
