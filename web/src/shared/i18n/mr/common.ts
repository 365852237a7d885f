import type { Dictionary } from '../translate';

/** Words every screen shares. */
export const common: Dictionary = {
  Cancel: 'रद्द करा',
  Delete: 'खोडा',
  OK: 'ओके',
  PIN: 'PIN',
  'Nothing here yet': 'इथे अजून काही नाही',
  Veg: 'शाकाहारी',
  'Non-veg': 'मांसाहारी',
  Owner: 'मालक',
  Manager: 'मॅनेजर',
  Cashier: 'कॅशियर',
  Captain: 'कॅप्टन',
  captain: 'कॅप्टन',
  Table: 'टेबल',
  'Table {name}': 'टेबल {name}',
  Language: 'भाषा',
};
