"use strict";

/* ===== Save profile and menu screens ===== */

/* ===== Arcade engine ===== */

/* ===== Start ===== */
sync();
