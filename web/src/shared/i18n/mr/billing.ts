import type { Dictionary } from '../translate';

/** Billing: orders, KOTs and the actions that need a manager. */
export const billing: Dictionary = {
  'KOT #{n} from {waiter} · {table}': '{waiter} कडून KOT #{n} · {table}',
  'Edit dues': 'थकबाकी बदला',
  'Open cash drawer': 'कॅश ड्रॉवर उघडा',
  'Cash drawer opened': 'कॅश ड्रॉवर उघडला',
  'The cash drawer opens through the receipt printer (LAN or USB). Set it up in Settings → Printer.':
    'कॅश ड्रॉवर रिसीट प्रिंटरमधून (LAN किंवा USB) उघडतो. तो सेटिंग्ज → प्रिंटर मध्ये सेट करा.',

  // Billing screen: order, cart, totals, pay modes and actions
  'Search the menu': 'मेनूमध्ये शोधा',
  'Remove {name}': '{name} काढा',
  'One less {name}': '{name} एकने कमी करा',
  'One more {name}': '{name} एकने वाढवा',
  'Quantity of {name}': '{name} ची संख्या',
  'All of {name}': 'सर्व {name}',
  'Payment mode': 'पेमेंटची पद्धत',
  'Order type': 'ऑर्डरचा प्रकार',
  'Menu categories': 'मेनूचे विभाग',
  'Bill {no}': 'बिल {no}',
  'Bill {n} · {total}': 'बिल {n} · {total}',
  'Move table': 'टेबल बदला',
  'Merge another table/bill into this one': 'दुसरे टेबल/बिल या बिलात एकत्र करा',
  Switch: 'बदला',
  'Switch to another table (this cart is saved)': 'दुसऱ्या टेबलवर जा (हे कार्ट सेव्ह होते)',
  '{area} prices {markup}': '{area} दर {markup}',
  Item: 'पदार्थ',
  Qty: 'नग',
  Price: 'किंमत',
  'Click items to add them': 'पदार्थ जोडण्यासाठी त्यावर क्लिक करा',
  'Note for {name}': '{name} साठी सूचना',
  'Sub Total ({n} {n|item|items})': 'उप-एकूण ({n} नग)',
  'Offer {code}': 'ऑफर {code}',
  'Coupon {code} taken off: it needs a bill of {amount}+': 'कूपन {code} काढले: त्यासाठी किमान {amount} चे बिल हवे',
  'Coupon {code} taken off: the bill is below its minimum': 'कूपन {code} काढले: बिल त्याच्या किमान रकमेपेक्षा कमी आहे',
  'Service Charge ({n}%)': 'सेवा शुल्क ({n}%)',
  'GST (CGST + SGST)': 'GST (CGST + SGST)',
  'Round Off': 'राउंड ऑफ',
  Total: 'एकूण',
  '+ tip {amount}': '+ टिप {amount}',
  'Paid with {n} {n|point|points}': '{n} {n|पॉइंटने|पॉइंट्सने} भरले',
  'To pay': 'भरायचे',
  Part: 'विभागून',
  Credit: 'उधारी',
  NC: 'NC',
  '+ Tip': '+ टिप',
  'KOT+Print': 'KOT+प्रिंट',
  Hold: 'होल्ड',
  'Save / Hold': 'सेव्ह / होल्ड',
  'Save and keep the order open': 'सेव्ह करा आणि ऑर्डर चालू ठेवा',
  'Print Bill': 'बिल प्रिंट',
  'Save & Settle': 'सेव्ह आणि सेटल',
  'Add at least one item.': 'किमान एक पदार्थ जोडा.',
  '{label} saved': '{label} सेव्ह झाले',
  'No new items to send to kitchen': 'किचनला पाठवण्यासाठी नवीन पदार्थ नाहीत',
  'Bill {no} printed': 'बिल {no} प्रिंट झाले',
  'KOT #{n} sent to the kitchen screen. No kitchen printer is set up.':
    'KOT #{n} किचन स्क्रीनवर पाठवली. किचन प्रिंटर जोडलेला नाही.',
  'Bill {no} went to the print dialog: no bill printer is set up. Choose one in Settings → Printers.':
    'बिल {no} प्रिंट डायलॉगकडे गेले: बिल प्रिंटर जोडलेला नाही. सेटिंग्ज → प्रिंटर मध्ये तो निवडा.',
  'Bill {no} settled': 'बिल {no} सेटल झाले',
  // The bill printer failed: what is safe, what to check, where to print it again
  'KOT #{n} is saved, but the bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then print it from the alerts at the top of the screen.':
    'KOT #{n} सेव्ह झाली आहे, पण बिल प्रिंटरने ती छापली नाही, किंवा तिचा काही भागच छापला. जे छापून आले ते पाहा, आणि प्रिंटर चालू आहे, जोडलेला आहे आणि त्यात कागद आहे का ते तपासा, मग स्क्रीनच्या वरच्या सूचनांमधून ती छापा.',
  'Bill {no} is saved, but the bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then press Print Bill again.':
    'बिल {no} सेव्ह झाले आहे, पण बिल प्रिंटरने ते छापले नाही, किंवा त्याचा काही भागच छापला. जे छापून आले ते पाहा, आणि प्रिंटर चालू आहे, जोडलेला आहे आणि त्यात कागद आहे का ते तपासा, मग "बिल प्रिंट" पुन्हा दाबा.',
  'KOT #{kot} and bill {no} are saved, but the bill printer printed neither, or only part of the KOT. Check what came out, and that the printer is switched on, connected and has paper, then print both from the alerts at the top of the screen.':
    'KOT #{kot} आणि बिल {no} सेव्ह झाले आहेत, पण बिल प्रिंटरने दोन्हीही छापले नाहीत, किंवा KOT चा काही भागच छापला. जे छापून आले ते पाहा, आणि प्रिंटर चालू आहे, जोडलेला आहे आणि त्यात कागद आहे का ते तपासा, मग स्क्रीनच्या वरच्या सूचनांमधून दोन्ही छापा.',
  'Bill {no} is settled and saved, but the bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then print it from the alerts at the top of the screen.':
    'बिल {no} सेटल होऊन सेव्ह झाले आहे, पण बिल प्रिंटरने ते छापले नाही, किंवा त्याचा काही भागच छापला. जे छापून आले ते पाहा, आणि प्रिंटर चालू आहे, जोडलेला आहे आणि त्यात कागद आहे का ते तपासा, मग स्क्रीनच्या वरच्या सूचनांमधून ते छापा.',
  'Bill {no} is settled and saved, but the bill printer printed neither KOT #{kot} nor the bill, or only part of the KOT. Check what came out, and that the printer is switched on, connected and has paper, then print both from the alerts at the top of the screen.':
    'बिल {no} सेटल होऊन सेव्ह झाले आहे, पण बिल प्रिंटरने KOT #{kot} आणि बिल दोन्हीही छापले नाहीत, किंवा KOT चा काही भागच छापला. जे छापून आले ते पाहा, आणि प्रिंटर चालू आहे, जोडलेला आहे आणि त्यात कागद आहे का ते तपासा, मग स्क्रीनच्या वरच्या सूचनांमधून दोन्ही छापा.',
  'Bill {no} saved as credit': 'बिल {no} उधारीवर नोंदवले',
  'Bill {no} saved as NC': 'बिल {no} NC म्हणून नोंदवले',
  "You don't have permission to settle bills.": 'तुम्हाला बिल सेटल करण्याची परवानगी नाही.',
  "Add the customer's mobile number for a credit bill.": 'उधारीच्या बिलासाठी ग्राहकाचा मोबाइल नंबर टाका.',
  Reason: 'कारण',
  "e.g. Owner's guest, staff meal": 'उदा. मालकाचे पाहुणे, स्टाफचे जेवण',
  'Save as NC': 'NC म्हणून सेव्ह करा',
  'e.g. Customer left': 'उदा. ग्राहक निघून गेले',
  'A reason may have at most {n} characters; this one has {count}.': 'कारणात जास्तीत जास्त {n} अक्षरे चालतात; या कारणात {count} आहेत.',
  'Order #{id} cancelled': 'ऑर्डर #{id} रद्द केली',
  'Moved to table {name}': 'टेबल {name} वर हलवले',
  '{label} merged': '{label} एकत्र केले',
  'New bill #{id} created': 'नवे बिल #{id} तयार झाले',
  'Order #{id}': 'ऑर्डर #{id}',
  '{label} updated': '{label} बदलले',
  '{label} updated by {name}': '{label} {name} यांनी बदलले',
  'This order was merged into another table on another device': 'ही ऑर्डर दुसऱ्या डिव्हाइसवरून दुसऱ्या टेबलात एकत्र केली गेली',
  'This order was {status} on another device': 'ही ऑर्डर दुसऱ्या डिव्हाइसवर {status} झाली',
  'This order was changed on another device. It has been reloaded: check it and save again.':
    'ही ऑर्डर दुसऱ्या डिव्हाइसवर बदलली आहे. ती पुन्हा लोड केली आहे: तपासून पुन्हा सेव्ह करा.',
  // Dishes a window could not save: their bill was closed in another window first
  'Dishes not saved for {label}': '{label}: पदार्थ सेव्ह झाले नाहीत',
  '{label} was settled before these dishes were saved. Put them on a new bill.':
    'हे पदार्थ सेव्ह होण्यापूर्वीच {label} सेटल झाले. ते नव्या बिलावर टाका.',
  '{label} was cancelled before these dishes were saved. Put them on a new bill.':
    'हे पदार्थ सेव्ह होण्यापूर्वीच {label} रद्द झाले. ते नव्या बिलावर टाका.',
  '{label} was merged into another bill before these dishes were saved. Add them to that bill.':
    'हे पदार्थ सेव्ह होण्यापूर्वीच {label} दुसऱ्या बिलात एकत्र झाले. ते त्या बिलात जोडा.',
  '{label} was closed before these dishes were saved. Put them on a new bill.':
    'हे पदार्थ सेव्ह होण्यापूर्वीच {label} बंद झाले. ते नव्या बिलावर टाका.',
  paid: 'सेटल',
  cancelled: 'रद्द',
  running: 'चालू',
  printed: 'प्रिंट',
  // The online bill link and the rating request on WhatsApp
  'It has a link to the bill online, as printed.': 'त्यात छापलेल्या बिलासारख्याच ऑनलाइन बिलाची लिंक असते.',
  'The message asks the customer to rate their meal.': 'संदेशात ग्राहकाला जेवणाला रेटिंग द्यायला सांगितले जाते.',
  'No internet: the bill went as text, without the online bill link': 'इंटरनेट नाही: बिल ऑनलाइन लिंकशिवाय मजकूर म्हणून गेले',
  "Couldn't make the online bill link ({error}) — the bill went as text": 'बिलाची ऑनलाइन लिंक बनवता आली नाही ({error}) — बिल मजकूर म्हणून गेले',
  'The online service sent a link that is not secure.': 'ऑनलाइन सेवेने सुरक्षित नसलेली लिंक पाठवली.',
  unknown: 'कारण कळले नाही',
};
