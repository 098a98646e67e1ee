/* Where the profile is stored, and what the player is told when storing or reading it fails. */

export const PROFILE_KEY = 'vexaSave';
export const SAVE_REFUSED_TEXT = 'Progress could not be saved';
// Profile text that cannot be read is kept under this prefix and the date it was found.
export const UNREADABLE_PREFIX = 'vexaSave-unreadable-';
export const UNREADABLE_KEPT_TEXT = 'Your saved progress could not be read: it was kept aside, and the game starts afresh';
export const UNREADABLE_HELD_TEXT = 'Your saved progress could not be read or kept aside: it is left as it is, and progress is not saved';
// The desktop host's reason follows.
export const RESTORE_FAILED_TEXT = 'Your progress could not be restored: ';
