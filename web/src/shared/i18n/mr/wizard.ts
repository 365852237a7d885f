import type { Dictionary } from '../translate';

/** The set-up wizard: a new restaurant's first steps, and the owner's run through them again. */
export const wizard: Dictionary = {
  // Frame
  'Setup steps': 'सेटअपच्या पायऱ्या',
  'Setup progress': 'सेटअप किती झाला',
  'Close setup': 'सेटअप बंद करा',
  'Step {n} of {total}': '{total} पैकी पायरी {n}',
  Skip: 'वगळा',
  'Saving…': 'सेव्ह होत आहे…',
  'Start using Lumvaro': 'Lumvaro वापरायला सुरुवात करा',
  Finish: 'पूर्ण करा',
  Continue: 'पुढे चला',
  Welcome: 'स्वागत',
  'Owner & staff': 'मालक आणि कर्मचारी',
  Payments: 'पेमेंट',
  Done: 'झाले',
  'Go through the first-time setup again': 'पहिल्या वेळचा सेटअप पुन्हा करा',

  // Welcome
  'Welcome to Lumvaro': 'Lumvaro मध्ये तुमचे स्वागत',
  'Setup wizard': 'सेटअप विझार्ड',
  "Fast, offline billing for your restaurant. Let's get you ready in about 5 minutes.":
    'तुमच्या रेस्टॉरंटसाठी जलद, इंटरनेटशिवाय चालणारे बिलिंग. सुमारे 5 मिनिटांत सगळी तयारी करूया.',
  'Change your setup step by step. Nothing is replaced unless you choose it.':
    'तुमचा सेटअप एकेक पायरीने बदला. तुम्ही निवडल्याशिवाय काहीही बदलले जात नाही.',
  'Set up a new restaurant': 'नवीन रेस्टॉरंट सेट करा',
  'Go through setup': 'सेटअपमधून पुन्हा जा',
  'Restaurant details, menu, tables, printer and staff.': 'रेस्टॉरंटची माहिती, मेनू, टेबल, प्रिंटर आणि कर्मचारी.',
  'Restore from backup': 'बॅकअपमधून परत आणा',
  'Moving to a new PC? Load your bills, menu and settings from a backup file.':
    'नवीन कॉम्प्युटरवर जात आहात? तुमची बिले, मेनू आणि सेटिंग्ज बॅकअप फाइलमधून आणा.',
  'By continuing you agree to the Lumvaro {terms} and {privacy}.': 'पुढे जाऊन तुम्ही Lumvaro च्या {terms} आणि {privacy} ला मान्यता देता.',
  Terms: 'अटी',
  'Privacy Policy': 'गोपनीयता धोरण',
  'Crash reports and daily counts are shared to help support — switch off any time in Settings → Features.':
    'मदत करता यावी म्हणून क्रॅश रिपोर्ट आणि रोजची आकडेवारी पाठवली जाते — सेटिंग्ज → सुविधा मध्ये कधीही बंद करा.',
  'Works without internet': 'इंटरनेटशिवाय चालते',
  'KOT, kitchen display, captains': 'KOT, किचन डिस्प्ले, कॅप्टन',
  'Menu import from CSV / AI': 'CSV / AI मधून मेनू आयात',

  // Restaurant details
  'Tell us about your restaurant': 'तुमच्या रेस्टॉरंटबद्दल सांगा',
  'This is printed at the top of every bill.': 'हे प्रत्येक बिलाच्या वरच्या भागात छापले जाते.',
  'What kind of place is it?': 'तुमचा व्यवसाय कोणत्या प्रकारचा आहे?',
  'We switch on the right features.': 'त्याला योग्य त्या सुविधा आम्ही चालू करतो.',
  'Dine-in with tables, waiters and a kitchen': 'टेबल, वेटर आणि किचनसह बसून जेवण',
  'Café / QSR': 'कॅफे / QSR',
  'Counter orders, a few tables': 'काउंटरवर ऑर्डर, थोडी टेबले',
  'Takeaway / Sweets / Bakery': 'पार्सल / मिठाई / बेकरी',
  'Counter billing only, no tables': 'फक्त काउंटर बिलिंग, टेबल नाहीत',
  'Cloud kitchen': 'क्लाउड किचन',
  'Delivery and pick-up orders': 'डिलिव्हरी आणि पिक-अप ऑर्डर',
  'Bar / Lounge': 'बार / लाउंज',
  'Tables, captains, separate bar orders': 'टेबल, कॅप्टन, बारच्या वेगळ्या ऑर्डर',
  'KOT on': 'KOT चालू',
  'No KOT': 'KOT नाही',
  'waiter app on': 'वेटर ॲप चालू',
  'no waiter app': 'वेटर ॲप नाही',
  'Restaurant name *': 'रेस्टॉरंटचे नाव *',
  'Shop no, street, city': 'दुकान क्र., रस्ता, शहर',
  'Bills will be numbered like LM000001': 'बिलांना LM000001 असे क्रमांक मिळतील',
  'We charge GST on bills': 'आम्ही बिलावर GST लावतो',
  '(switch off if not registered for GST)': '(GST नोंदणी नसेल तर बंद करा)',
  'GSTIN (optional)': 'GSTIN (ऐच्छिक)',
  'FSSAI licence (optional)': 'FSSAI परवाना (ऐच्छिक)',
  'Partner code (optional)': 'पार्टनर कोड (ऐच्छिक)',
  'If a Lumvaro partner shop installed this for you': 'Lumvaro च्या पार्टनर दुकानाने हे बसवून दिले असेल तर',
  'bill preview': 'बिलाचा नमुना',
  'Enter the restaurant name.': 'रेस्टॉरंटचे नाव लिहा.',

  // Owner and staff
  'Create your owner login': 'मालकाचे लॉगिन तयार करा',
  'Everyone logs in to Lumvaro with their own PIN. Keep yours secret.':
    'प्रत्येक जण स्वतःच्या PIN ने Lumvaro मध्ये लॉगिन करतो. तुमचा PIN गुप्त ठेवा.',
  'Change your name or PIN, or add more staff. Leave the PIN empty to keep it.':
    'तुमचे नाव किंवा PIN बदला, किंवा आणखी कर्मचारी जोडा. PIN तसाच ठेवायचा असेल तर रिकामा सोडा.',
  'Owner name *': 'मालकाचे नाव *',
  'Your name': 'तुमचे नाव',
  'New PIN *': 'नवीन PIN *',
  'New PIN': 'नवीन PIN',
  'Already set — leave empty to keep': 'आधीच ठरलेला आहे — तसाच ठेवायचा असेल तर रिकामा सोडा',
  '4–6 digits': '4–6 अंक',
  'Repeat PIN': 'PIN पुन्हा लिहा',
  'Add staff now (optional)': 'आत्ताच कर्मचारी जोडा (ऐच्छिक)',
  'You can also add cashiers, managers and captains later in Staff.':
    'कॅशियर, मॅनेजर आणि कॅप्टन नंतर कर्मचारी विभागातही जोडता येतील.',
  'You can also add cashiers, managers later in Staff.': 'कॅशियर, मॅनेजर नंतर कर्मचारी विभागातही जोडता येतील.',
  'saved · edit later in Staff': 'सेव्ह झाले · नंतर कर्मचारी विभागात बदला',
  Role: 'भूमिका',
  "Enter the owner's name.": 'मालकाचे नाव लिहा.',
  'Choose a 4 to 6 digit PIN.': '4 ते 6 अंकी PIN निवडा.',
  "The two PINs don't match.": 'दोन्ही PIN जुळत नाहीत.',
  'PIN for {name} must be 4 to 6 digits.': '{name} यांचा PIN 4 ते 6 अंकी हवा.',

  // Menu
  'Add your menu': 'तुमचा मेनू जोडा',
  'Fastest way: scan the menu card with an AI tool and import the CSV.':
    'सगळ्यात जलद मार्ग: मेनू कार्ड AI टूलने स्कॅन करा आणि CSV आयात करा.',
  'Import from CSV / AI scan': 'CSV / AI स्कॅनमधून आयात',
  'Upload the menu photo to ChatGPT, Claude or Gemini with our prompt, then import the CSV.':
    'आमच्या प्रॉम्प्टसह मेनूचा फोटो ChatGPT, Claude किंवा Gemini वर अपलोड करा, मग CSV आयात करा.',
  'Start with the sample menu': 'नमुना मेनूने सुरुवात करा',
  '{n} demo {n|item|items} to try Lumvaro. Edit or delete {n|it|them} later.':
    'Lumvaro वापरून पाहण्यासाठी {n} नमुना पदार्थ. नंतर बदला किंवा खोडा.',
  'Keep current menu': 'आताचा मेनू ठेवा',
  '{n} {n|item stays as it is|items stay as they are}.': '{n} {n|पदार्थ जसा आहे तसाच राहील|पदार्थ जसे आहेत तसेच राहतील}.',
  'Start empty, add items later': 'रिकाम्या मेनूने सुरुवात करा, पदार्थ नंतर जोडा',
  'The menu has no items now.': 'मेनूमध्ये आत्ता एकही पदार्थ नाही.',
  'Removes the {n} demo {n|item|items}. Add your own in Menu.':
    '{n} नमुना {n|पदार्थ काढला जाईल|पदार्थ काढले जातील}. तुमचे पदार्थ मेनू विभागात जोडा.',
  'Removes all {n} current {n|item|items} and categories.': '{n|आताचा {n} पदार्थ|आताचे सर्व {n} पदार्थ} आणि श्रेणी काढल्या जातील.',
  '{n|Remove the {n} item from the menu?|Remove all {n} items from the menu?}':
    '{n|मेनूमधील {n} पदार्थ काढायचा का?|मेनूमधील सर्व {n} पदार्थ काढायचे का?}',
  'Categories, sizes, recipes and add-on links go with {n|it|them}. Old bills are not affected.':
    'श्रेणी, आकार, पाककृती आणि ॲड-ऑन जोडण्याही {n|त्याच्यासोबत|त्यांच्यासोबत} काढल्या जातात. जुन्या बिलांवर परिणाम होत नाही.',
  'Keep the menu': 'मेनू ठेवा',
  'Remove {n} {n|item|items}': '{n} पदार्थ काढा',
  'Choose CSV file': 'CSV फाइल निवडा',
  'Import another file': 'दुसरी फाइल आयात करा',
  'Copy AI prompt': 'AI प्रॉम्प्ट कॉपी करा',
  'AI prompt copied': 'AI प्रॉम्प्ट कॉपी झाला',
  'Select the text and copy it': 'मजकूर निवडून कॉपी करा',
  '{n} {n|item|items} imported': '{n} पदार्थ आयात {n|झाला|झाले}',
  'Columns: category, item, size, price, veg, gst. Menu → Format shows the full template.':
    'कॉलम: category, item, size, price, veg, gst. मेनू → फॉरमॅट मध्ये पूर्ण नमुना दिसतो.',
  'Choose your CSV file, or pick another option.': 'तुमची CSV फाइल निवडा, किंवा दुसरा पर्याय निवडा.',

  // Tables
  'Set up your tables': 'तुमची टेबले ठरवा',
  'Add each area with how many tables it has. Names are created automatically (T1, T2…).':
    'प्रत्येक विभाग आणि त्यात किती टेबले आहेत ते लिहा. नावे आपोआप तयार होतात (T1, T2…).',
  'Replace my current tables with this layout': 'माझी आताची टेबले या मांडणीने बदला',
  Prefix: 'सुरुवातीचे अक्षर',
  'Area {n}': 'विभाग {n}',
  'Prefix of area {n}': 'विभाग {n} चे सुरुवातीचे अक्षर',
  'Tables in area {n}': 'विभाग {n} मधील टेबले',
  'Seats in area {n}': 'विभाग {n} मधील आसने',
  'Remove area {n}': 'विभाग {n} काढा',
  '{tables} {tables|table|tables} in {areas} {areas|area|areas}. Area-wise pricing (e.g. AC hall +₹10) can be set later in Table Setup.':
    '{areas} {areas|विभागात|विभागांत} {tables} {tables|टेबल|टेबले}. विभागानुसार दर (उदा. AC हॉल +₹10) नंतर टेबल सेटअपमध्ये ठरवता येतील.',
  '{n} {n|table|tables} created': '{n} {n|टेबल तयार झाले|टेबले तयार झाली}',

  // Printer
  'Connect your bill printer': 'तुमचा बिल प्रिंटर जोडा',
  'USB and network (LAN) thermal printers both print silently. Kitchen printers for KOT can be added later in Settings.':
    'USB आणि नेटवर्क (LAN) थर्मल प्रिंटर दोन्ही न विचारता छापतात. KOT साठी किचन प्रिंटर नंतर सेटिंग्जमध्ये जोडता येतील.',
  'USB thermal printer': 'USB थर्मल प्रिंटर',
  'Plugged into this computer.': 'या कॉम्प्युटरला जोडलेला.',
  'Network thermal printer': 'नेटवर्क थर्मल प्रिंटर',
  'Connected to the router (LAN).': 'राउटरला जोडलेला (LAN).',
  'Print dialog': 'प्रिंट डायलॉग',
  'Any other printer.': 'इतर कोणताही प्रिंटर.',
  'Printer IP address': 'प्रिंटरचा IP पत्ता',
  '80 mm (most common)': '80 mm (सर्वसाधारण)',
  '58 mm (small)': '58 mm (लहान)',
  'Print a test page': 'चाचणी पान छापा',

  // Payments
  'Accept UPI payments': 'UPI पेमेंट स्वीकारा',
  'We print a QR with the exact bill amount; customers scan it with any UPI app. Optional.':
    'बिलाच्या नेमक्या रकमेचा QR आम्ही छापतो; ग्राहक तो कोणत्याही UPI ॲपने स्कॅन करतात. ऐच्छिक.',
  'Name shown in the UPI app': 'UPI ॲपमध्ये दिसणारे नाव',
  'Print UPI QR on bills': 'बिलावर UPI QR छापा',
  'Scan to test with ₹1': '₹1 ने चाचणीसाठी स्कॅन करा',
  'QR appears when the UPI ID looks right': 'UPI ID बरोबर दिसला की QR दिसेल',

  // Summary
  "You're all set, {name}!": '{name}, सगळी तयारी झाली!',
  "You're all set!": 'सगळी तयारी झाली!',
  'Log in with your new PIN and create your first bill.': 'तुमच्या नवीन PIN ने लॉगिन करा आणि पहिले बिल बनवा.',
  'Your changes are saved.': 'तुमचे बदल सेव्ह झाले.',
  'Kitchen tickets (KOT)': 'किचन तिकिटे (KOT)',
  'Off — simple billing': 'बंद — साधे बिलिंग',
  'Captains / waiter app': 'कॅप्टन / वेटर ॲप',
  'Network {host}': 'नेटवर्क {host}',
  'UPI QR': 'UPI QR',
  'Not set': 'ठरवलेले नाही',
  'Daily backup': 'रोजचा बॅकअप',
  'On ({folder})': 'चालू ({folder})',
  'Waiters scan this on the restaurant Wi-Fi.': 'वेटर रेस्टॉरंटच्या Wi-Fi वर हा स्कॅन करतात.',
  'You can change everything later in Settings, or run this setup again from Settings → Restaurant.':
    'हे सगळे नंतर सेटिंग्जमध्ये बदलता येईल, किंवा हा सेटअप सेटिंग्ज → रेस्टॉरंट मधून पुन्हा करता येईल.',
};
