import type { Dictionary } from '../translate';

/** Billing: orders, KOTs and the actions that need a manager. */
export const billing: Dictionary = {
  'KOT #{n} from {waiter} · {table}': '{waiter} कडून KOT #{n} · {table}',
  'Give discount': 'सवलत द्या',
  'Cancel order': 'ऑर्डर रद्द करा',
  'Complimentary (NC) bill': 'मोफत (NC) बिल',
  'Reprint bill': 'बिल पुन्हा छापा',
  'Remove item already sent to kitchen': 'किचनला गेलेला पदार्थ काढा',
  'Credit (pay later) bill': 'उधारीचे बिल (पैसे नंतर)',
  'Edit dues': 'थकबाकी बदला',
  'Open cash drawer (no sale)': 'कॅश ड्रॉवर उघडा (विक्री नाही)',
  'Open cash drawer': 'कॅश ड्रॉवर उघडा',
  'Cash drawer opened': 'कॅश ड्रॉवर उघडला',
  'The cash drawer opens through the receipt printer (LAN or USB). Set it up in Settings → Printer.':
    'कॅश ड्रॉवर रिसीट प्रिंटरमधून (LAN किंवा USB) उघडतो. तो सेटिंग्ज → प्रिंटर मध्ये सेट करा.',
};
