import type { Dictionary } from '../translate';

/** The frame around every screen: PIN screen, header, navigation, closing. */
export const shell: Dictionary = {
  Tables: 'टेबल्स',
  Orders: 'ऑर्डर्स',
  Kitchen: 'किचन',
  Customers: 'ग्राहक',
  Reports: 'अहवाल',
  'Day Close': 'दिवस बंद',
  Expenses: 'खर्च',
  Reservations: 'आरक्षण',
  Menu: 'मेनू',
  Staff: 'कर्मचारी',
  Settings: 'सेटिंग्ज',
  More: 'अधिक',
  'Keyboard shortcuts': 'कीबोर्ड शॉर्टकट',
  'Press ? anytime to open this list.': 'ही यादी कधीही उघडण्यासाठी ? दाबा.',
  'Open {name}': '{name} उघडा',
  'No such table': 'असे टेबल नाही',
  'Billing stops on this PC until Lumvaro is opened again.': 'Lumvaro पुन्हा उघडेपर्यंत या PC वर बिलिंग थांबेल.',
  'Waiter phones and the kitchen display also stop working.': 'वेटरचे फोन आणि किचन डिस्प्लेही चालणार नाहीत.',
  'Keep open': 'उघडे ठेवा',
  'Close Lumvaro': 'Lumvaro बंद करा',
  'Closing…': 'बंद होत आहे…',
  'Switch user': 'वापरकर्ता बदला',
  'Lock screen': 'स्क्रीन लॉक करा',
  'Restaurant billing': 'रेस्टॉरंट बिलिंग',
  'enter your PIN': 'तुमचा PIN टाका',
  'Manager approval': 'मॅनेजरची मंजुरी',
  // Header tools
  "Today's sales": 'आजची विक्री',
  'Today so far': 'आज आतापर्यंत',
  Bills: 'बिले',
  'Avg bill': 'सरासरी बिल',
  'Open reports': 'रिपोर्ट्स उघडा',
  '{new} new · {preparing} preparing · {ready} ready to serve': '{new} नवीन · {preparing} बनत आहेत · {ready} वाढायला तयार',
  '{n} {n|KOT|KOTs}': '{n} KOT',
  ready: 'तयार',
  'Orders from waiter phones': 'वेटरच्या फोनवरून आलेल्या ऑर्डर्स',
  'From waiter phones': 'वेटरच्या फोनवरून',
  'No orders from waiter phones yet.': 'वेटरच्या फोनवरून अजून एकही ऑर्डर आलेली नाही.',
  Takeaway: 'पार्सल',
  'order saved': 'ऑर्डर जतन झाली',
  'just now': 'आत्ताच',
  '{n} min ago': '{n} मिनिटांपूर्वी',
  '{n} h ago': '{n} तासांपूर्वी',
  'Printer not responding': 'प्रिंटर प्रतिसाद देत नाही',
  'USB printer “{name}” is not installed on this computer. Check the cable, or pick it again in Settings → Printer.':
    'USB प्रिंटर “{name}” या कॉम्प्युटरवर इन्स्टॉल केलेला नाही. केबल तपासा, किंवा सेटिंग्ज → प्रिंटर मध्ये तो पुन्हा निवडा.',
  '{host} — check it is switched on and the cable / Wi-Fi is connected.':
    '{host} — तो चालू आहे आणि केबल / Wi-Fi जोडलेले आहे हे तपासा.',
  'Many wrong PINs from the restaurant network': 'रेस्टॉरंटच्या नेटवर्कवरून बरेच चुकीचे PIN',
  'order {id}': 'ऑर्डर {id}',
  'Points on bill {bill} not certain': 'बिल {bill} वरील पॉइंट्स निश्चित नाहीत',
  'Customer of bill {bill} not certain': 'बिल {bill} चा ग्राहक निश्चित नाही',
  'Paid with the points of {filed}; the order may be of {others}.': '{filed} यांच्या पॉइंट्सने भरले; ऑर्डर {others} यांची असू शकते.',
  'Filed under {filed}; it may be of {others}.': '{filed} यांच्या नावे नोंदली आहे; ती {others} यांची असू शकते.',
  'The upgrade could not tell whose it is, and left the order as it was.':
    'ही ऑर्डर कोणाची आहे हे अपग्रेडला ठरवता आले नाही, म्हणून ती आहे तशीच ठेवली.',
  'Customer mix-up not mended yet': 'ग्राहकांची गल्लत अजून दुरुस्त झालेली नाही',
  'An earlier upgrade filed some bills under the wrong customer. Lumvaro mends them once it has kept a copy of its data first.':
    'आधीच्या अपग्रेडने काही बिले चुकीच्या ग्राहकाच्या नावे नोंदली. Lumvaro आधी आपल्या डेटाची एक प्रत ठेवते आणि मगच ती दुरुस्त करते.',
  "The disk has no room for that copy: free some space on this computer's disk, then start Lumvaro again.":
    'त्या प्रतीसाठी डिस्कवर जागा नाही: या संगणकाच्या डिस्कवर थोडी जागा मोकळी करा, मग Lumvaro पुन्हा सुरू करा.',
  'That copy could not be made: start Lumvaro again, and if this stays, call Lumvaro support.':
    'ती प्रत बनवता आली नाही: Lumvaro पुन्हा सुरू करा, आणि ही सूचना तशीच राहिली तर Lumvaro सपोर्टला फोन करा.',
  '{n} more {n|order|orders} whose customer is not certain': 'ग्राहक निश्चित नसलेल्या आणखी {n} {n|ऑर्डर|ऑर्डर्स}',
  'Dismiss the ones above to see them.': 'त्या पाहण्यासाठी वरच्या काढून टाका.',
  'Someone may be trying to guess staff PINs. New phones may have to wait before they log in: let them in with the QR code in Waiter app. Phones already logged in work as usual.':
    'कोणीतरी कर्मचाऱ्यांचे PIN ओळखण्याचा प्रयत्न करत असावे. नवीन फोनना लॉग इन करण्यापूर्वी थांबावे लागू शकते: त्यांना वेटर ॲपमधील QR कोडने आत घ्या. आधीच लॉग इन केलेले फोन नेहमीसारखे चालतात.',
  "Wrong PINs from {name}'s phones": '{name} यांच्या फोनवरून चुकीचे PIN',
  "Someone may be using a phone or kitchen screen logged in as {name} to guess other staff PINs. {name}'s phones and kitchen screens may have to wait before they log in again.":
    '{name} म्हणून लॉग इन केलेला फोन किंवा किचन स्क्रीन वापरून कोणीतरी इतर कर्मचाऱ्यांचे PIN ओळखण्याचा प्रयत्न करत असावे. {name} यांच्या फोन आणि किचन स्क्रीनना पुन्हा लॉग इन करण्यापूर्वी थांबावे लागू शकते.',
  'Wrong PINs with the Waiter app QR code': 'वेटर ॲपच्या QR कोडने चुकीचे PIN',
  'Someone may be using a phone or kitchen screen logged in as {name} to guess other staff PINs.':
    '{name} म्हणून लॉग इन केलेला फोन किंवा किचन स्क्रीन वापरून कोणीतरी इतर कर्मचाऱ्यांचे PIN ओळखण्याचा प्रयत्न करत असावे.',
  'Someone may be trying to guess staff PINs. Phones already logged in work as usual.':
    'कोणीतरी कर्मचाऱ्यांचे PIN ओळखण्याचा प्रयत्न करत असावे. आधीच लॉग इन केलेले फोन नेहमीसारखे चालतात.',
  'Someone who can see the QR code on this screen may be trying to guess staff PINs. Phones already logged in work as usual.':
    'या स्क्रीनवरचा QR कोड पाहू शकणारे कोणीतरी कर्मचाऱ्यांचे PIN ओळखण्याचा प्रयत्न करत असावे. आधीच लॉग इन केलेले फोन नेहमीसारखे चालतात.',
  "Phones without a key can't log in until {time} ({left}).": 'आधी लॉग इन न केलेले फोन {time} पर्यंत लॉग इन करू शकत नाहीत ({left}).',
  "Phones without a key at {n} {n|address|addresses} can't log in until {time} ({left}).":
    '{n} {n|पत्त्यावरचे|पत्त्यांवरचे} आधी लॉग इन न केलेले फोन {time} पर्यंत लॉग इन करू शकत नाहीत ({left}).',
  "{name}'s phones and kitchen screens can't log in until {time} ({left}).":
    '{name} यांचे फोन आणि किचन स्क्रीन {time} पर्यंत लॉग इन करू शकत नाहीत ({left}).',
  'The QR code lets no phone in until {time} ({left}).': 'QR कोड {time} पर्यंत एकाही फोनला आत येऊ देत नाही ({left}).',
  // A holder that had all the wrong PINs a day allows: nothing at the counter ends its wait.
  "Phones without a key can't log in until {time} ({left}): they have had all the wrong PINs a day allows, so letting them in can't help before then.":
    'आधी लॉग इन न केलेले फोन {time} पर्यंत लॉग इन करू शकत नाहीत ({left}): एका दिवसात जितके चुकीचे PIN चालतात तितके सगळे त्यांनी टाकले आहेत, म्हणून तोपर्यंत त्यांना आत घेऊन उपयोग होणार नाही.',
  "Phones without a key at {n} {n|address|addresses} can't log in until {time} ({left}): they have had all the wrong PINs a day allows, so letting them in can't help before then.":
    '{n} {n|पत्त्यावरचे|पत्त्यांवरचे} आधी लॉग इन न केलेले फोन {time} पर्यंत लॉग इन करू शकत नाहीत ({left}): एका दिवसात जितके चुकीचे PIN चालतात तितके सगळे त्यांनी टाकले आहेत, म्हणून तोपर्यंत त्यांना आत घेऊन उपयोग होणार नाही.',
  "{name}'s phones and kitchen screens can't log in until {time} ({left}): they have had all the wrong PINs a day allows, so letting them in can't help before then.":
    '{name} यांचे फोन आणि किचन स्क्रीन {time} पर्यंत लॉग इन करू शकत नाहीत ({left}): एका दिवसात जितके चुकीचे PIN चालतात तितके सगळे त्यांनी टाकले आहेत, म्हणून तोपर्यंत त्यांना आत घेऊन उपयोग होणार नाही.',
  'To let one of their phones in now, scan the QR code in Waiter app with it.':
    'त्यांचा एखादा फोन आत्ता आत घेण्यासाठी, वेटर ॲपमधील QR कोड त्या फोनने स्कॅन करा.',
  "The QR code lets no phone in until {time} ({left}): it has had all the wrong PINs a day allows, so letting it in can't help before then.":
    'QR कोड {time} पर्यंत एकाही फोनला आत येऊ देत नाही ({left}): एका दिवसात जितके चुकीचे PIN चालतात तितके सगळे त्याच्यावर टाकले गेले आहेत, म्हणून तोपर्यंत त्याने येणाऱ्या फोनना आत घेऊन उपयोग होणार नाही.',
  '{n} more {n|minute|minutes}': 'आणखी {n} {n|मिनिट|मिनिटे}',
  '{n} more {n|hour|hours}': 'आणखी {n} तास',
  'Let them in': 'त्यांना आत घ्या',
  'Letting them in…': 'आत घेत आहे…',
  'Let phones without a key in': 'आधी लॉग इन न केलेल्या फोनना आत घ्या',
  "Let {name}'s phones in": '{name} यांच्या फोनना आत घ्या',
  'Let phones with the QR code in': 'QR कोडने येणाऱ्या फोनना आत घ्या',
  'Let phones in after wrong PINs': 'चुकीच्या PIN नंतर फोनना आत घ्या',
  'Someone who can see the QR code on this screen may be trying to guess staff PINs. The QR code may let no phone in for a while; phones already logged in work as usual.':
    'या स्क्रीनवरचा QR कोड पाहू शकणारे कोणीतरी कर्मचाऱ्यांचे PIN ओळखण्याचा प्रयत्न करत असावे. हा QR कोड काही वेळ कोणत्याही फोनला आत येऊ देणार नाही असे होऊ शकते; आधीच लॉग इन केलेले फोन नेहमीसारखे चालतात.',
  'Backup saved': 'बॅकअप जतन झाला',
  'No backup yet': 'अजून एकही बॅकअप नाही',
  'No backup in the last day': 'गेल्या दिवसभरात बॅकअप नाही',
  'Keep a copy of your bills and menu safe.': 'तुमच्या बिलांची आणि मेनूची एक प्रत सुरक्षित ठेवा.',
  'Last backup: {time}': 'शेवटचा बॅकअप: {time}',
  'Backing up…': 'बॅकअप घेत आहे…',
  // KOTs and bills the printer did not take, kept in the alerts until printed or dismissed
  '{what} not printed': '{what}: छपाई झाली नाही',
  'The bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then press Print.':
    'बिल प्रिंटरने हे छापले नाही, किंवा त्याचा काही भागच छापला. जे छापून आले ते पाहा, आणि प्रिंटर चालू आहे, जोडलेला आहे आणि त्यात कागद आहे का ते तपासा, मग "छापा" दाबा.',
  'The bill printer still did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then press Print again.':
    'बिल प्रिंटरने हे अजूनही छापले नाही, किंवा त्याचा काही भागच छापला. जे छापून आले ते पाहा, आणि प्रिंटर चालू आहे, जोडलेला आहे आणि त्यात कागद आहे का ते तपासा, मग "छापा" पुन्हा दाबा.',
  'The order was changed after this bill was made. Open it and press Print Bill to print the bill as it stands.':
    'हे बिल बनल्यानंतर ऑर्डर बदलली आहे. ती उघडा आणि आताचे बिल छापण्यासाठी "बिल प्रिंट" दाबा.',
  'The order was cancelled or merged: this bill is no longer due.': 'ऑर्डर रद्द झाली आहे किंवा दुसऱ्या ऑर्डरमध्ये जोडली गेली आहे: हे बिल आता देय नाही.',
  // The program's own sentence for a waiter's KOT no counter window printed in time
  'No counter window printed this KOT from a phone in time. Ask the kitchen whether they have it before you print it.':
    'फोनवरून आलेला हा KOT कोणत्याही काउंटर स्क्रीनवर वेळेत छापला गेला नाही. छापण्यापूर्वी किचनकडे तो आहे का ते विचारा.',
  // The program's own sentence for a waiter's KOT that waited when the counter stopped printing them
  'The counter stopped printing KOTs from phones (KOT printing switched off, or no printer set up for them) while this one waited. Ask the kitchen whether they have it before you print it.':
    'फोनवरून आलेला हा KOT छापण्याची वाट पाहत असताना काउंटरने फोनवरचे KOT छापणे थांबवले (KOT छपाई बंद केली, किंवा त्यांच्यासाठी प्रिंटर जोडलेला नाही). छापण्यापूर्वी किचनकडे तो आहे का ते विचारा.',
  // The program's own sentence for a KOT whose window was printing it and never said how it went
  'A counter window was printing this KOT and never said whether it printed (it was closed or reloaded, or the power went). Ask the kitchen whether they have it: print it if they do not, dismiss it if they do.':
    'एका काउंटर स्क्रीनवर हा KOT छापला जात होता, पण तो छापला गेला की नाही हे कळले नाही (स्क्रीन बंद किंवा रीलोड झाली, किंवा वीज गेली). किचनकडे तो आहे का ते विचारा: नसेल तर छापा, असेल तर काढून टाका.',
  // The program's own sentences for a KOT a network printer may have printed part of: it took it whole and dropped
  // the connection, or took part of it and stopped
  'The printer took this KOT, then dropped the connection without finishing it: it may not have printed it, or only part of it. Ask the kitchen what came out: print it if they do not have all of it, dismiss it if they do.':
    'प्रिंटरने हा KOT घेतला, पण तो पूर्ण न करताच जोडणी तोडली: त्याने तो छापला नसेल, किंवा त्याचा काही भागच छापला असेल. किचनकडे काय छापून आले ते विचारा: पूर्ण KOT नसेल तर छापा, असेल तर काढून टाका.',
  'The printer took only part of this KOT before it stopped, and may have printed that part. Ask the kitchen what came out: print it if they do not have all of it (the slip says that part may have printed), dismiss it if they do.':
    'थांबण्यापूर्वी प्रिंटरने या KOT चा काही भागच घेतला, आणि तेवढा भाग छापला असेल. किचनकडे काय छापून आले ते विचारा: पूर्ण KOT नसेल तर छापा (काही भाग आधी छापला असेल असे त्या स्लिपवर लिहिलेले असते), असेल तर काढून टाका.',
  // The program's own sentence for a take-back sent to the alerts once more, when a ticket it stops dishes of reached paper after it
  "A ticket whose dishes this take-back stops reached the kitchen's paper after it printed without them. Print it again so the kitchen stops them.":
    'हा परत घेतलेला KOT ज्या KOT चे पदार्थ थांबवतो तो KOT, हा त्यांच्याशिवाय छापल्यानंतर किचनच्या कागदावर पोहोचला. किचनने ते पदार्थ थांबवावेत म्हणून हा पुन्हा छापा.',
  // The same, when that ticket's print went into doubt instead
  "A ticket whose dishes this take-back stops may have reached the kitchen's paper after it printed without them: its printer stopped part-way, or its window never said how the print went. Print it again so the kitchen stops them; the slip says they may never have printed.":
    'हा परत घेतलेला KOT ज्या KOT चे पदार्थ थांबवतो तो KOT, हा त्यांच्याशिवाय छापल्यानंतर किचनच्या कागदावर पोहोचला असेल: त्याचा प्रिंटर मध्येच थांबला, किंवा त्याची छपाई कशी झाली हे त्याच्या स्क्रीनने कधीच सांगितले नाही. किचनने ते पदार्थ थांबवावेत म्हणून हा पुन्हा छापा; ते पदार्थ कदाचित कधीच छापले गेले नसतील असे स्लिपवर लिहिलेले असते.',
  // A press of a KOT in doubt held off until the ticket taking dishes back from it prints first
  'Print KOT #{first} first: it takes back dishes of KOT #{n}, and whether its own slip reached the kitchen is not known yet.':
    'आधी KOT #{first} छापा: तो KOT #{n} चे पदार्थ परत घेतो, आणि त्याची स्वतःची स्लिप किचनपर्यंत पोहोचली का हे अजून कळलेले नाही.',
  'KOT #{n} was not printed: the kitchen has served it.': 'KOT #{n} छापली नाही: किचनने ती सर्व्ह केली आहे.',
  'KOT #{n} was not printed: the kitchen has already seen and cleared it.':
    'KOT #{n} छापली नाही: किचनने ती आधीच पाहून बाजूला केली आहे.',
  'KOT #{n} was not printed: it was sent more than 12 hours ago.':
    'KOT #{n} छापली नाही: ती 12 तासांपेक्षा जास्त वेळापूर्वी पाठवली होती.',
  'KOT #{n} was not printed: its order was cancelled.': 'KOT #{n} छापली नाही: तिची ऑर्डर रद्द झाली आहे.',
  'KOT #{n} was not printed: no bill wants its dishes any more.':
    'KOT #{n} छापली नाही: तिचे पदार्थ आता कोणत्याही बिलाला नको आहेत.',
  "KOT #{n} was not printed: what it took back was never on the kitchen's paper, and KOT #{changed} is printed with the change.":
    'KOT #{n} छापली नाही: तिने परत घेतलेले पदार्थ किचनच्या कागदावर कधीच नव्हते, आणि KOT #{changed} हा बदल धरून छापली जाते.',
  "KOT #{n} was not printed: what it took back was never on the kitchen's paper.":
    'KOT #{n} छापली नाही: तिने परत घेतलेले पदार्थ किचनच्या कागदावर कधीच नव्हते.',
  "KOT #{n} was not printed: what it took back was never on the kitchen's paper, and KOT #{waiting} still waits to print, without those dishes.":
    'KOT #{n} छापली नाही: तिने परत घेतलेले पदार्थ किचनच्या कागदावर कधीच नव्हते, आणि KOT #{waiting} त्या पदार्थांशिवाय अजून छापण्याची वाट पाहत आहे.',
  "KOT #{n} was not printed: what it took back was never on the kitchen's paper; KOT #{changed} is printed with the change, and KOT #{waiting} still waits to print, without those dishes.":
    'KOT #{n} छापली नाही: तिने परत घेतलेले पदार्थ किचनच्या कागदावर कधीच नव्हते; KOT #{changed} हा बदल धरून छापली जाते, आणि KOT #{waiting} त्या पदार्थांशिवाय अजून छापण्याची वाट पाहत आहे.',
  'Printing…': 'छापत आहे…',
  'Print {what}': '{what} छापा',
  'Printing {what}…': '{what} छापत आहे…',
  Dismiss: 'काढून टाका',
  'Dismiss {what}': '{what} काढून टाका',
  '{n} more not printed': 'आणखी {n} छापले गेले नाहीत',
  'Only the newest {max} are listed here. Print the others from Orders.':
    'इथे फक्त नवीन {max} दिसतात. बाकीचे ऑर्डर्समध्ये जाऊन छापा.',
  'Back up now': 'आत्ता बॅकअप घ्या',
  Alerts: 'सूचना',
  alerts: 'सूचना',
  Search: 'शोधा',
  'Bill no., table, customer phone or item…': 'बिल क्र., टेबल, ग्राहकाचा फोन किंवा पदार्थ…',
  'Try a bill number like {bill}, a table like {table}, a phone number, or an item name.':
    '{bill} सारखा बिल क्रमांक, {table} सारखे टेबल, फोन नंबर किंवा पदार्थाचे नाव लिहून पाहा.',
  'Nothing found for “{q}”.': '“{q}” साठी काहीही सापडले नाही.',
  'Running tables': 'चालू टेबल्स',
  'Menu items': 'मेनूतील पदार्थ',
  'Support details copied — paste them on WhatsApp': 'सपोर्टसाठीची माहिती कॉपी झाली — ती WhatsApp वर पेस्ट करा',
  "Today's bills": 'आजची बिले',
  'Staff attendance': 'कर्मचाऱ्यांची हजेरी',
  'Copy details for support': 'सपोर्टसाठी माहिती कॉपी करा',
};
