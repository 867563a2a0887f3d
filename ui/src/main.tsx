import { render } from "preact";
import { App } from "./app/App";
import { createHashHistory } from "./app/router";
import "./app/theme.css";

const root = document.getElementById("root");
if (root) render(<App history={createHashHistory(window)} />, root);
