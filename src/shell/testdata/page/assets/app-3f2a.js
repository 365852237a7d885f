import { lazy } from "./lazy-77e0.js";
document.getElementById("root").textContent = "₹ " + lazy();
