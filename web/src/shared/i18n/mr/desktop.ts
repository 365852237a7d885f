import type { Dictionary } from '../translate';

/**
 * The wording for the counter PC's window. Merged last, so it decides; it only
 * rewords keys that the module dictionaries already hold.
 */
export const desktop: Dictionary = {
  Inventory: 'स्टॉक',
  'Table Setup': 'टेबलांची मांडणी',
  'Table setup': 'टेबलांची मांडणी',
  'Close Lumvaro?': 'Lumvaro बंद करायचे का?',
};
