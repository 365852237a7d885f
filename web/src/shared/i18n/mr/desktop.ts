import type { Dictionary } from '../translate';

/** The wording for the counter PC's window: its menu entries, close prompt and counter notices. */
export const desktop: Dictionary = {
  Inventory: 'स्टॉक',
  'Table Setup': 'टेबलांची मांडणी',
  'Table setup': 'टेबलांची मांडणी',
  'Close Lumvaro?': 'Lumvaro बंद करायचे का?',
  'Dine In': 'डाइन-इन (टेबलवर)',
  'KOT #{n} sent': 'KOT #{n} पाठवली',
  'Table {name}': 'टेबल {name}',
  '{label} on hold': '{label} होल्डवर ठेवले',
};
