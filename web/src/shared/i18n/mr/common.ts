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
  Language: 'भाषा',
  '{name} printer did not print the KOT, or only part of it — KOT printed on the bill printer':
    '{name} प्रिंटरने KOT छापला नाही, किंवा त्याचा काही भागच छापला — KOT बिल प्रिंटरवर छापला',
  'KOT print failed: {error}': 'KOT छापता आला नाही: {error}',
  "Couldn't draw the bill": 'बिलाचे चित्र तयार करता आले नाही',
  'Type an amount above 0.': '0 पेक्षा जास्त रक्कम लिहा.',
  'The amount cannot be more than is due.': 'रक्कम बाकीपेक्षा जास्त असू शकत नाही.',
};
