/* This build's release: its version and where it asks whether that version is still supported. */

// The update endpoint's base address (the manifest is "version.json" under it).
export const UPDATE_BASE = "https://updates.vexa-zuzorev.example/";
export const CURRENT_VERSION = "0.2.0";
