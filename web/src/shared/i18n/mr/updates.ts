import type { Dictionary } from '../translate';

/** Updates of Lumvaro itself; the update screens bring their texts with them. */
export const updates: Dictionary = {};
