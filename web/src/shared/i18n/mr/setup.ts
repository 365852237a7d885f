import type { Dictionary } from '../translate';

/** First steps: the first login and setting up the restaurant, and the settings screen. */
export const setup: Dictionary = {
  'First time? See README for the default owner PIN, then change it in {staff}.':
    'पहिल्यांदाच? मालकाचा सुरुवातीचा PIN README मध्ये पाहा, मग तो {staff} मध्ये बदला.',

  // Settings screen
  Restaurant: 'रेस्टॉरंट',
  'Billing & offers': 'बिलिंग आणि ऑफर्स',
  Printers: 'प्रिंटर',
  'Waiter app & KDS': 'वेटर ॲप आणि KDS',
  'Waiter app': 'वेटर ॲप',
  'Undo all unsaved changes': 'सेव्ह न केलेले सर्व बदल रद्द करा',
  Discard: 'बदल रद्द करा',
  'Save settings': 'सेटिंग्ज सेव्ह करा',
  'Settings saved': 'सेटिंग्ज सेव्ह झाल्या',
  Saved: 'सेव्ह झाले',
  Deleted: 'खोडले',
  '{n} unsaved {n|change|changes}': '{n} {n|बदल सेव्ह करायचा|बदल सेव्ह करायचे} बाकी',
  '(empty)': '(रिकामे)',
  'Save changes?': 'बदल सेव्ह करायचे?',
  "Don't save": 'सेव्ह करू नका',
  "You changed these settings but haven't saved them:": 'तुम्ही या सेटिंग्ज बदलल्या, पण अजून सेव्ह केल्या नाहीत:',
  Yes: 'हो',
  No: 'नाही',
  On: 'चालू',
  Off: 'बंद',
  Never: 'कधीच नाही',
  '{n} {n|minute|minutes}': '{n} {n|मिनिट|मिनिटे}',
  'Comma separated': 'स्वल्पविरामाने वेगळे करा',

  // Restaurant tab
  'You see the settings the owner allowed for you. Ask the owner for anything else.':
    'मालकाने तुम्हाला दिलेल्या सेटिंग्जच इथे दिसतात. बाकी काही हवे असल्यास मालकाला विचारा.',
  Features: 'सुविधा',
  "Small counters often bill directly without kitchen tickets or waiters. Switch off what this restaurant doesn't use; everything related is hidden.":
    'छोटे काउंटर बहुतेक वेळा किचन तिकिटे किंवा वेटरशिवाय थेट बिल करतात. या रेस्टॉरंटमध्ये जे वापरत नाही ते बंद करा; त्याच्याशी संबंधित सर्व काही लपवले जाईल.',
  'KOT system (kitchen tickets)': 'KOT पद्धत (किचन तिकिटे)',
  'KOT, KOT & Print, auto KOT before billing, kitchen station printers, kitchen display, KOT colours on tables.':
    'KOT, KOT आणि प्रिंट, बिलाआधी आपोआप KOT, किचन स्टेशनचे प्रिंटर, किचन डिस्प्ले, टेबलवर KOT चे रंग.',
  'Simple billing: add items and print / settle the bill directly. No kitchen tickets or kitchen display.':
    'साधे बिलिंग: पदार्थ जोडा आणि बिल थेट छापा / सेटल करा. किचन तिकिटे किंवा किचन डिस्प्ले नाही.',
  'Captains & waiter phone app': 'कॅप्टन आणि वेटरचे फोन ॲप',
  'Captain role, waiter phone app, assigning a captain to a table, captain name on tables, bills and reports.':
    'कॅप्टनची भूमिका, वेटरचे फोन ॲप, टेबलला कॅप्टन नेमणे, टेबल, बिले आणि रिपोर्टवर कॅप्टनचे नाव.',
  'Only cashiers and managers use Lumvaro. Captain logins and the waiter app are disabled.':
    'Lumvaro फक्त कॅशियर आणि मॅनेजर वापरतात. कॅप्टनचे लॉगिन आणि वेटर ॲप बंद राहतात.',
  'GST on bills': 'बिलावर GST',
  "CGST + SGST added on bills by each item's GST %, GSTIN printed, GST report and HSN codes.":
    'प्रत्येक पदार्थाच्या GST % नुसार बिलावर CGST + SGST, GSTIN छापला जातो, GST रिपोर्ट आणि HSN कोड.',
  'Not registered for GST: no tax on bills, the bill prints as a cash memo, and GST fields and the GST report are hidden. Open bills are recalculated when they are next edited.':
    'GST नोंदणी नाही: बिलावर कर नाही, बिल कॅश मेमो म्हणून छापले जाते, आणि GST ची माहिती व GST रिपोर्ट लपवले जातात. उघडी बिले पुढच्या बदलाच्या वेळी पुन्हा मोजली जातात.',
  'Share crash reports & usage with Lumvaro': 'क्रॅश रिपोर्ट आणि वापराची माहिती Lumvaro ला पाठवा',
  "Lumvaro gets error details when something goes wrong, daily counts (bills, KOTs) and your restaurant name and phone, so we can help fast. Never your customers' names or numbers, bill items or PINs.":
    'काही बिघडले तर त्रुटीची माहिती, रोजची संख्या (बिले, KOT) आणि तुमच्या रेस्टॉरंटचे नाव व फोन Lumvaro ला मिळतात, म्हणजे आम्ही लवकर मदत करू शकतो. तुमच्या ग्राहकांची नावे किंवा नंबर, बिलातील पदार्थ किंवा PIN कधीच नाहीत.',
  'Nothing is sent to Lumvaro on its own. Reporting a problem and remote support still work when you use them.':
    'Lumvaro ला आपोआप काहीही पाठवले जात नाही. अडचण कळवणे आणि दूरून मदत तुम्ही वापरल्यावर चालूच राहतात.',
  'KOT system turned on': 'KOT पद्धत चालू केली',
  'KOT system turned off': 'KOT पद्धत बंद केली',
  'Captain app turned on': 'कॅप्टन ॲप चालू केले',
  'Captain app turned off': 'कॅप्टन ॲप बंद केले',
  'GST turned on': 'GST चालू केला',
  'GST turned off': 'GST बंद केला',
  'Sharing crash reports and usage with Lumvaro': 'क्रॅश रिपोर्ट आणि वापराची माहिती Lumvaro ला पाठवली जात आहे',
  'Stopped sharing crash reports and usage': 'क्रॅश रिपोर्ट आणि वापराची माहिती पाठवणे थांबवले',
  'Restaurant (printed on bill)': 'रेस्टॉरंट (बिलावर छापले जाते)',
  'Restaurant name': 'रेस्टॉरंटचे नाव',
  Phone: 'फोन',
  GSTIN: 'GSTIN',
  'The last character should be {char}; check the GSTIN for a typo.':
    'शेवटचे अक्षर {char} असायला हवे; GSTIN टाइप करताना चूक झाली आहे का ते तपासा.',
  'A GSTIN is 15 letters and digits.': 'GSTIN मध्ये एकूण 15 अक्षरे आणि अंक असतात.',
  'FSSAI No.': 'FSSAI क्र.',
  'Bill number prefix': 'बिल क्रमांकाचा आरंभ',
  'Bill numbers': 'बिल क्रमांक',
  'Numbers never repeat. Restarting each year adds the financial year to the number.':
    'क्रमांक कधीच पुन्हा येत नाहीत. दरवर्षी नव्याने सुरू केल्यास क्रमांकात आर्थिक वर्ष जोडले जाते.',
  Continuous: 'सलग',
  'Restart every 1 April': 'दर 1 एप्रिलला नव्याने',
  'Bill footer': 'बिलाच्या तळाचा मजकूर',
  'Manager approval for cashiers': 'कॅशियरसाठी मॅनेजरची मंजुरी',
  'Discount, cancel, NC, credit, reprint and removing items already sent to the kitchen':
    'सूट, रद्द, NC, उधारी, पुन्हा छपाई आणि किचनला गेलेले पदार्थ काढणे',
  'Required (recommended)': 'आवश्यक (शिफारस)',
  'Not required': 'आवश्यक नाही',
  'Auto-lock after inactivity': 'काही काळ वापर नसल्यास आपोआप लॉक',
  'Expense categories': 'खर्चाचे प्रकार',
  'Pay in / pay out reasons': 'पैसे जमा / काढण्याची कारणे',
  "Bills and KOTs always print in English (thermal printers can't print Marathi).":
    'बिले आणि KOT नेहमी इंग्रजीतच छापले जातात (थर्मल प्रिंटर मराठी छापू शकत नाहीत).',

  // Billing & offers tab
  Charges: 'शुल्क',
  'Service charge % (dine-in only)': 'सेवा शुल्क % (फक्त डाइन-इन)',
  'Packing charge ₹ (pick up & delivery)': 'पॅकिंग शुल्क ₹ (पिक अप आणि डिलिव्हरी)',
  'Delivery charge ₹': 'डिलिव्हरी शुल्क ₹',
  'GST is set per item in Menu; CGST and SGST print as half each. Area-wise prices (e.g. AC hall +₹10) are set in Table Setup.':
    'GST प्रत्येक पदार्थासाठी मेनूमध्ये ठरवला जातो; CGST आणि SGST निम्मे-निम्मे छापले जातात. भागानुसार किंमती (उदा. AC हॉल +₹10) टेबल सेटअपमध्ये ठरवा.',
  'UPI QR on bill': 'बिलावर UPI QR',
  'UPI ID (VPA)': 'UPI ID (VPA)',
  'Payee name': 'पैसे घेणाऱ्याचे नाव',
  'Print UPI QR on': 'UPI QR कोणत्या बिलांवर छापायचा',
  'Every bill (also after settling)': 'प्रत्येक बिल (सेटल केल्यानंतरही)',
  'Unpaid bills only': 'फक्त न भरलेली बिले',
  "Don't print": 'छापू नका',
  '₹100 test QR': '₹100 चा चाचणी QR',
  "The QR is generated offline with the exact bill amount. Confirm the payment on the restaurant's UPI app before settling.":
    'QR इंटरनेटशिवाय, बिलाच्या नेमक्या रकमेसह तयार होतो. सेटल करण्याआधी रेस्टॉरंटच्या UPI ॲपवर पैसे आल्याची खात्री करा.',
  'Loyalty points': 'लॉयल्टी पॉइंट्स',
  'Points per ₹100 paid': '₹100 भरल्यावर मिळणारे पॉइंट्स',
  'Value of 1 point (₹)': '1 पॉइंटची किंमत (₹)',
  'Redeem from (points)': 'किमान इतके पॉइंट्स झाल्यावर वापरता येतात',
  'Customers are identified by mobile number. With these settings a ₹1,000 bill earns {pts} {pts|point|points} worth {amount}.':
    'ग्राहक मोबाइल नंबरवरून ओळखले जातात. या सेटिंग्जनुसार ₹1,000 च्या बिलावर {pts|{amount} किमतीचा {pts} पॉइंट मिळतो|{amount} किमतीचे {pts} पॉइंट्स मिळतात}.',
  'Points are earned on what is paid (not on credit or NC bills) and redeemed at billing with the Redeem button.':
    'पॉइंट्स भरलेल्या रकमेवर मिळतात (उधारी किंवा NC बिलांवर नाहीत) आणि बिलिंग करताना Redeem बटणाने वापरता येतात.',
  'Google reviews': 'Google रिव्ह्यू',
  'Google review link': 'Google रिव्ह्यूची लिंक',
  'In your Google Business Profile, choose "Ask for reviews" and copy the link it shows.':
    'तुमच्या Google Business Profile मध्ये "Ask for reviews" निवडा आणि दिसणारी लिंक कॉपी करा.',
  'Print review QR on bills': 'बिलावर रिव्ह्यूचा QR छापा',
  'Happy customers scan the QR at the table and land straight on your Google review page.':
    'खूश ग्राहक टेबलवरच QR स्कॅन करतात आणि थेट तुमच्या Google रिव्ह्यू पानावर पोहोचतात.',
  'WhatsApp bills & ratings': 'WhatsApp बिले आणि रेटिंग',
  'After settling a bill': 'बिल सेटल केल्यावर',
  'Ask to send it on WhatsApp': 'WhatsApp वर पाठवायचे का ते विचारा',
  "Don't ask": 'विचारू नका',
  'Open WhatsApp in': 'WhatsApp कुठे उघडायचे',
  'WhatsApp Web (browser)': 'WhatsApp Web (ब्राउझर)',
  'WhatsApp app on this PC': 'या PC वरचे WhatsApp ॲप',
  'Ask customers to rate': 'ग्राहकांना रेटिंग द्यायला सांगा',
  'The WhatsApp bill carries a 1–5 star link. 4–5 stars go on to your Google review page; 1–3 stars come to you privately in Reports → Feedback.':
    'WhatsApp बिलात 1–5 स्टारची लिंक असते. 4–5 स्टार तुमच्या Google रिव्ह्यू पानावर जातात; 1–3 स्टार फक्त तुम्हाला रिपोर्ट → फीडबॅकमध्ये दिसतात.',
  'Send the bill as a link': 'बिल लिंक म्हणून पाठवा',
  'The customer taps the link to see the bill exactly as printed, with your Google review link. Needs internet.':
    'ग्राहक लिंकवर टॅप करून छापलेले बिल जसेच्या तसे पाहतो, तुमच्या Google रिव्ह्यू लिंकसह. इंटरनेट लागते.',
  'Attach bill image': 'बिलाचे चित्र जोडा',
  'A picture of the bill is copied when WhatsApp opens — press Ctrl+V in the chat to attach it. Also saved in Documents/Lumvaro Bills.':
    'WhatsApp उघडताच बिलाचे चित्र कॉपी होते — जोडण्यासाठी चॅटमध्ये Ctrl+V दाबा. ते Documents/Lumvaro Bills मध्येही सेव्ह होते.',
  'Code / name': 'कोड / नाव',
  Type: 'प्रकार',
  'Min bill': 'किमान बिल',
  When: 'केव्हा',
  Status: 'स्थिती',
  Active: 'चालू',
  'Happy hour (auto)': 'हॅपी अवर (आपोआप)',
  'All day': 'दिवसभर',
  '{from}–{to}': '{from}–{to}',
  'days {days}': 'दिवस {days}',
  'till {date}': '{date} पर्यंत',
  'No offers yet. Happy hours apply automatically during their time window.':
    'अजून एकही ऑफर नाही. हॅपी अवर्स त्यांच्या वेळेत आपोआप लागू होतात.',

  // Printers tab
  'Main printer (bills)': 'मुख्य प्रिंटर (बिले)',
  'Connected by': 'कसा जोडला आहे',
  'USB thermal printer (silent)': 'USB थर्मल प्रिंटर (थेट छपाई)',
  'LAN / network thermal printer (silent)': 'LAN / नेटवर्क थर्मल प्रिंटर (थेट छपाई)',
  'Normal print dialog (any printer)': 'नेहमीची प्रिंट विंडो (कोणताही प्रिंटर)',
  'USB printer': 'USB प्रिंटर',
  'This printer is not installed on this computer any more.': 'हा प्रिंटर आता या कॉम्प्युटरवर इन्स्टॉल केलेला नाही.',
  'Add the printer in the system\'s printer settings (CUPS) first — if it asks for a driver, choose "Raw" — then pick it here.':
    'आधी सिस्टमच्या प्रिंटर सेटिंग्जमध्ये (CUPS) प्रिंटर जोडा — ड्रायव्हर विचारल्यास "Raw" निवडा — मग इथे तो निवडा.',
  'Loading…': 'लोड होत आहे…',
  'No printers installed': 'एकही प्रिंटर इन्स्टॉल केलेला नाही',
  'Choose a printer': 'प्रिंटर निवडा',
  'Refresh list': 'यादी पुन्हा आणा',
  'Check printer before printing': 'छापण्याआधी प्रिंटर तपासा',
  'On — warn if offline or out of paper': 'चालू — प्रिंटर बंद असल्यास किंवा कागद संपल्यास सांगा',
  'Off — always send the bill': 'बंद — बिल नेहमी पाठवा',
  'LAN printer IP': 'LAN प्रिंटरचा IP',
  "Printed on the printer's self-test page": 'प्रिंटरच्या सेल्फ-टेस्ट पानावर छापलेला असतो',
  Port: 'पोर्ट',
  'Paper width': 'कागदाची रुंदी',
  '80 mm (48 chars)': '80 mm (48 अक्षरे)',
  '58 mm (32 chars)': '58 mm (32 अक्षरे)',
  'Auto-print KOT': 'KOT आपोआप छापा',
  'Test print': 'चाचणी छपाई',
  'Test page sent': 'चाचणी पान पाठवले',
  'Save settings after changing the printer. Test print uses the choice shown here.':
    'प्रिंटर बदलल्यावर सेटिंग्ज सेव्ह करा. चाचणी छपाई इथे दाखवलेल्या निवडीनुसार होते.',
  'Kitchen stations (KOT routing)': 'किचन स्टेशन (KOT कुठे छापायचा)',
  Add: 'जोडा',
  'Add Kitchen, Bar, Tandoor… then pick a station for each category in Menu. KOT lines print on their station; the rest on the main printer.':
    'किचन, बार, तंदूर… जोडा, मग मेनूमध्ये प्रत्येक प्रकारासाठी स्टेशन निवडा. KOT च्या ओळी आपापल्या स्टेशनवर छापल्या जातात; बाकी मुख्य प्रिंटरवर.',
  Station: 'स्टेशन',
  Printer: 'प्रिंटर',
  Test: 'चाचणी',
  'Test print {name}': '{name} वर चाचणी छपाई',
  'No stations — all KOTs print on the main printer.': 'एकही स्टेशन नाही — सर्व KOT मुख्य प्रिंटरवर छापले जातात.',
  'Edit station': 'स्टेशन बदला',
  'New kitchen station': 'नवे किचन स्टेशन',
  'Station name': 'स्टेशनचे नाव',
  'Printer IP': 'प्रिंटरचा IP',
  Paper: 'कागद',
  '80 mm': '80 mm',
  '58 mm': '58 mm',

  // Waiter app tab
  'Waiter phones & kitchen screen': 'वेटरचे फोन आणि किचन स्क्रीन',
  'Waiter phones': 'वेटरचे फोन',
  'Kitchen screen': 'किचन स्क्रीन',
  '{what} (over restaurant Wi-Fi, no internet)': '{what} (रेस्टॉरंटच्या Wi-Fi वरून, इंटरनेटशिवाय)',
  'Waiter app QR code': 'वेटर ॲपचा QR कोड',
  'Kitchen screen QR code': 'किचन स्क्रीनचा QR कोड',
  'Captain app (waiters)': 'कॅप्टन ॲप (वेटर)',
  'Waiters scan this on their phone, log in with their PIN, take orders and send KOTs.':
    'वेटर हा कोड फोनवर स्कॅन करतात, आपल्या PIN ने लॉग इन करतात, ऑर्डर घेतात आणि KOT पाठवतात.',
  'Waiters scan this on their phone, log in with their PIN and take orders.':
    'वेटर हा कोड फोनवर स्कॅन करतात, आपल्या PIN ने लॉग इन करतात आणि ऑर्डर घेतात.',
  'Kitchen display (KDS)': 'किचन डिस्प्ले (KDS)',
  'Open on a tablet/TV in the kitchen. New KOTs appear with a beep; mark them Ready.':
    'किचनमधील टॅबलेट/TV वर उघडा. नवा KOT बीप आवाजासह दिसतो; तयार झाल्यावर Ready करा.',
  'This PC is not connected to a Wi-Fi / LAN network.': 'हा PC कोणत्याही Wi-Fi / LAN नेटवर्कला जोडलेला नाही.',
  'Not running: {error} Turn it on below, save and restart Lumvaro.':
    'चालू नाही: {error} खाली तो चालू करा, सेव्ह करा आणि Lumvaro पुन्हा सुरू करा.',
  'The local server is off. Turn it on below, save and restart Lumvaro.':
    'लोकल सर्व्हर बंद आहे. खाली तो चालू करा, सेव्ह करा आणि Lumvaro पुन्हा सुरू करा.',
  'The firewall is blocking phones.': 'फायरवॉल फोनना अडवत आहे.',
  "The QR code won't open until Lumvaro is allowed. Click Allow and enter the administrator password when the system asks.":
    'Lumvaro ला परवानगी मिळेपर्यंत QR कोड उघडणार नाही. परवानगी द्या बटण दाबा आणि सिस्टम विचारेल तेव्हा ॲडमिनिस्ट्रेटरचा पासवर्ड टाका.',
  'Allow on Wi-Fi': 'Wi-Fi वर परवानगी द्या',
  'Waiting for the administrator password…': 'ॲडमिनिस्ट्रेटरच्या पासवर्डची वाट पाहत आहे…',
  'Phones can now reach Lumvaro': 'आता फोन Lumvaro पर्यंत पोहोचू शकतात',
  "Phone can't open the link?": 'फोनवर लिंक उघडत नाही?',
  "The phone and this PC must be on the same Wi-Fi — not a guest network, and the phone's mobile data alone won't work.":
    'फोन आणि हा PC एकाच Wi-Fi वर हवेत — गेस्ट नेटवर्क चालणार नाही, आणि फक्त फोनच्या मोबाइल डेटावरही चालणार नाही.',
  'If this PC runs a firewall (ufw), it must allow the port in the address above (TCP).':
    'या PC वर फायरवॉल (ufw) चालू असेल, तर वरच्या पत्त्यातील पोर्टला (TCP) त्यात परवानगी हवी.',
  'Some routers stop devices on the Wi-Fi from talking to each other. If the router has "AP isolation" or "client isolation", turn it off in the router\'s settings.':
    'काही राउटर Wi-Fi वरच्या उपकरणांना एकमेकांशी बोलू देत नाहीत. राउटरमध्ये "AP isolation" किंवा "client isolation" असेल तर राउटरच्या सेटिंग्जमध्ये ते बंद करा.',
  'If this PC has a VPN on, turn it off, then reopen this tab — the address in the QR code may change.':
    'या PC वर VPN चालू असेल तर तो बंद करा, मग हा टॅब पुन्हा उघडा — QR कोडमधला पत्ता बदलू शकतो.',
  "Type the address shown above into the phone's browser to check it, exactly as shown (http, not https).":
    'तपासण्यासाठी वर दिलेला पत्ता फोनच्या ब्राउझरमध्ये जसाच्या तसा टाइप करा (http, https नाही).',
  'Local server': 'लोकल सर्व्हर',
  'Restart Lumvaro after changing': 'बदलल्यानंतर Lumvaro पुन्हा सुरू करा',

  // Labels of the change list for the screens still to come
  'Local server port': 'लोकल सर्व्हरचा पोर्ट',
  'Daily backup when Lumvaro starts': 'Lumvaro सुरू होताना रोजचा बॅकअप',
  'Backup folder': 'बॅकअप फोल्डर',
  'Keep last': 'शेवटचे इतके ठेवा',
  '{n} {n|backup|backups}': '{n} बॅकअप',
  'Back up to the Lumvaro cloud': 'Lumvaro क्लाउडवर बॅकअप',
  'About the restaurant': 'रेस्टॉरंटविषयी',
  'Opening hours': 'उघडण्याच्या वेळा',
  'Google Maps link': 'Google Maps लिंक',
  Instagram: 'Instagram',

  // Connecting a waiter's phone
  "Connect a waiter's phone": 'वेटरचा फोन जोडा',
  'Waiter app is turned off': 'वेटर ॲप बंद आहे',
  'Waiters take orders on their phone over the restaurant Wi-Fi, and they show up here instantly.':
    'वेटर रेस्टॉरंटच्या Wi-Fi वरून फोनवर ऑर्डर घेतात, आणि त्या लगेच इथे दिसतात.',
  'Turn on waiter app': 'वेटर ॲप चालू करा',
  'Waiter app turned on': 'वेटर ॲप चालू केले',
  'Ask the owner or manager to turn it on in Settings → Features.': 'सेटिंग्ज → सुविधा मध्ये ते चालू करायला मालक किंवा मॅनेजरला सांगा.',
  'Link copied': 'लिंक कॉपी झाली',
  'Copy link': 'लिंक कॉपी करा',
  'Connect the phone to the {wifi}.': 'फोन {wifi} ला जोडा.',
  'restaurant Wi-Fi': 'रेस्टॉरंटच्या Wi-Fi',
  'Open the camera and {scan}.': 'कॅमेरा उघडा आणि {scan}.',
  'scan this code': 'हा कोड स्कॅन करा',
  "Log in with the waiter's {pin} (Staff page).": 'वेटरच्या {pin} ने लॉग इन करा (स्टाफ पान).',
  'Tap {add} to keep it like an app.': 'ॲपसारखे ठेवण्यासाठी {add} वर टॅप करा.',
  'Add to Home Screen': 'Add to Home Screen (होम स्क्रीनवर जोडा)',
  'Kitchen screen (KDS)': 'किचन स्क्रीन (KDS)',
  'Scan on the kitchen tablet / TV.': 'किचनमधील टॅबलेट / TV वर स्कॅन करा.',
  'Waiter app is not available': 'वेटर ॲप उपलब्ध नाही',
  'Local server error: {error}': 'लोकल सर्व्हरमध्ये त्रुटी: {error}',
  'The local server is off. Turn it on in Settings → Devices and restart Lumvaro.':
    'लोकल सर्व्हर बंद आहे. सेटिंग्ज → डिव्हाइसेस मध्ये तो चालू करा आणि Lumvaro पुन्हा सुरू करा.',
  'Try again': 'पुन्हा प्रयत्न करा',
  // Offers and add-on groups.
  'Edit offer': 'ऑफर बदला',
  'New offer': 'नवी ऑफर',
  'Offer saved': 'ऑफर सेव्ह झाली',
  'Kind of offer': 'ऑफरचा प्रकार',
  'Happy hour (automatic)': 'हॅपी अवर (आपोआप)',
  'Coupon code (cashier enters it)': 'कूपन कोड (कॅशियर टाइप करतो)',
  '₹ flat': '₹ ठरावीक',
  Value: 'मूल्य',
  'Minimum bill (₹)': 'किमान बिल (₹)',
  'From time': 'या वेळेपासून',
  'To time': 'या वेळेपर्यंत',
  'Valid from': 'या तारखेपासून',
  'Valid till': 'या तारखेपर्यंत',
  'Days (none = every day)': 'वार (एकही नाही = रोज)',
  Mon: 'सोम',
  Tue: 'मंगळ',
  Wed: 'बुध',
  Thu: 'गुरु',
  Fri: 'शुक्र',
  Sat: 'शनि',
  Sun: 'रवि',
  'Add offer': 'ऑफर जोडा',
  'The value must be a number above 0.': 'मूल्य 0 पेक्षा जास्त असलेली संख्या हवी.',
  'A discount cannot be more than 100%.': 'सवलत 100% पेक्षा जास्त असू शकत नाही.',
  'The minimum bill must be an amount of 0 or more.': 'किमान बिल 0 किंवा त्याहून जास्त रक्कम हवी.',
  'Give both times, or leave both empty for all day.': 'दोन्ही वेळा द्या, किंवा दिवसभरासाठी दोन्ही रिकाम्या ठेवा.',
  'The end time must be after the start time. For hours past midnight, save two offers: one till 23:59 and one from 00:00.':
    'संपण्याची वेळ सुरू होण्याच्या वेळेनंतर हवी. मध्यरात्रीनंतरच्या वेळेसाठी दोन ऑफर सेव्ह करा: एक 23:59 पर्यंत आणि एक 00:00 पासून.',
  'The offer ends before it starts: check the dates.': 'ऑफर सुरू होण्याआधीच संपते: तारखा तपासा.',
  'Edit group': 'गट बदला',
  'New add-on group': 'नवा ॲड-ऑन गट',
  'Group name': 'गटाचे नाव',
  'e.g. Extras': 'उदा. एक्स्ट्रा',
  'Must pick at least': 'किमान इतके निवडावे लागतील',
  '0 = optional': '0 = ऐच्छिक',
  'Can pick at most': 'जास्तीत जास्त इतके निवडता येतील',
  '0 = no limit': '0 = मर्यादा नाही',
  'Edit option': 'पर्याय बदला',
  'New option': 'नवा पर्याय',
  'Extra Cheese': 'एक्स्ट्रा चीज',
  'Create groups like "Extras" or "Choose bread", then attach them to items in Menu.':
    '"एक्स्ट्रा" किंवा "ब्रेड निवडा" असे गट तयार करा, मग मेनूमध्ये ते पदार्थांना जोडा.',
  'Add group': 'गट जोडा',
  'Add option': 'पर्याय जोडा',
  'min {n}': 'किमान {n}',

  // The QR menu tab
  'QR menu': 'QR मेनू',
  'Customers scan the QR code on the table and see your full menu with prices on their phone — no app, no ordering. It updates by itself when you change the menu.':
    'ग्राहक टेबलवरचा QR कोड स्कॅन करतात आणि किमतींसह तुमचा पूर्ण मेनू त्यांच्या फोनवर पाहतात — ॲप नाही, ऑर्डरही नाही. तुम्ही मेनू बदलला की तो आपोआप अपडेट होतो.',
  'The QR menu needs your Lumvaro account key (Settings → Backup) and an internet connection.':
    'QR मेनूसाठी तुमची Lumvaro अकाउंट की (सेटिंग्ज → बॅकअप) आणि इंटरनेट कनेक्शन लागते.',
  'QR code of the menu': 'मेनूचा QR कोड',
  'Updated {time}': 'शेवटचे अपडेट: {time}',
  'Last update failed: {error}': 'मागचे अपडेट झाले नाही: {error}',
  'Print table card': 'टेबल कार्ड छापा',
  'Open menu': 'मेनू उघडा',
  'The link never changes, so printed QR codes keep working. Print the card on A4 / A5 and put it in a table stand.':
    'लिंक कधीच बदलत नाही, त्यामुळे छापलेले QR कोड चालू राहतात. कार्ड A4 / A5 कागदावर छापा आणि टेबल स्टँडमध्ये ठेवा.',
  'QR menu is online': 'QR मेनू ऑनलाइन आहे',
  'QR menu is offline': 'QR मेनू ऑफलाइन केला',
  'Menu updated online': 'ऑनलाइन मेनू अपडेट झाला',
  'Shown on the menu': 'मेनूवर दिसणारी माहिती',
  'Name, address, phone, FSSAI, GSTIN and the Google review link come from Settings → Restaurant and Billing & offers.':
    'नाव, पत्ता, फोन, FSSAI, GSTIN आणि Google रिव्ह्यूची लिंक सेटिंग्ज → रेस्टॉरंट आणि बिलिंग आणि ऑफर्स मधून घेतली जाते.',
  'One or two lines, e.g. Authentic Maharashtrian thali since 1998': 'एक-दोन ओळी, उदा. 1998 पासून अस्सल महाराष्ट्रीय थाळी',
  '11 am – 11 pm, all days': 'सकाळी 11 ते रात्री 11, सर्व दिवस',
  'Scan to see our menu': 'आमचा मेनू पाहण्यासाठी स्कॅन करा',
  'Enter your account key in Settings to use the QR menu.': 'QR मेनू वापरण्यासाठी सेटिंग्जमध्ये तुमची अकाउंट की टाका.',
  'The online service answered a menu address that is not https://.': 'ऑनलाइन सेवेने दिलेला मेनूचा पत्ता https:// ने सुरू होत नाही.',
};
