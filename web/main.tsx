import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { restCaretWhenIdle } from "./views/app/caret-rest";
import { RootView } from "./views/app/root-view";
import { trackWindowActivity } from "./views/app/window-activity";
import { windowRoleFrom } from "./views/app/window-role";
import "@xterm/xterm/css/xterm.css";
import "./style/index.css";

const container = document.getElementById("root");
if (container) {
  const role = windowRoleFrom(window.location.search);
  // Marks the page as started, for tools that wait on it (the host benchmark, the e2e tests).
  container.dataset.windowRole = role;
  trackWindowActivity();
  restCaretWhenIdle();
  createRoot(container).render(
    <StrictMode>
      <RootView role={role} />
    </StrictMode>,
  );
}
