import type { Dictionary } from '../translate';

/** Backups on this computer and in the Lumvaro cloud, and bringing data back from them. */
export const backup: Dictionary = {
  // Backup tab
  'Automatic backup': 'आपोआप बॅकअप',
  'On (recommended)': 'चालू (शिफारस केलेले)',
  'Empty = {folder}. Use a USB drive or a synced folder for safety, e.g. a folder on the USB drive under /media.':
    'रिकामे ठेवल्यास {folder}. सुरक्षेसाठी USB ड्राइव्ह किंवा सिंक होणारा फोल्डर वापरा, उदा. /media खालील USB ड्राइव्हवरचा फोल्डर.',
  'Use a USB drive or a synced folder for safety, e.g. a folder on the USB drive under /media.':
    'सुरक्षेसाठी USB ड्राइव्ह किंवा सिंक होणारा फोल्डर वापरा, उदा. /media खालील USB ड्राइव्हवरचा फोल्डर.',
  'Backup now': 'आत्ता बॅकअप घ्या',
  'Last backup:': 'शेवटचा बॅकअप:',
  never: 'कधीच नाही',
  'Backup saved to:': 'बॅकअप इथे सेव्ह झाला:',
  'Restore from a backup…': 'बॅकअपमधून डेटा परत आणा…',
  'Save settings first if you changed the folder. To restore, close Lumvaro and replace lumvaro.db in the app data folder with a backup file.':
    'फोल्डर बदलला असल्यास आधी सेटिंग्ज सेव्ह करा. हाताने डेटा परत आणायचा असल्यास Lumvaro बंद करा आणि ॲपच्या डेटा फोल्डरमधील lumvaro.db च्या जागी बॅकअप फाइल ठेवा.',
  'Cloud backup': 'क्लाउड बॅकअप',
  'A copy is made every few hours while Lumvaro is open and online. It is encrypted on this computer with your account key, so only a computer with that key can open it. The cloud keeps the last 30 days.':
    'Lumvaro चालू असताना आणि इंटरनेट असताना दर काही तासांनी एक प्रत बनते. ती याच संगणकावर तुमच्या अकाउंट की ने एन्क्रिप्ट होते, त्यामुळे ती की असलेला संगणकच ती उघडू शकतो. क्लाउडमध्ये शेवटच्या 30 दिवसांच्या प्रती राहतात.',

  // Cloud backup panel
  'Account key': 'अकाउंट की',
  'From your Lumvaro account. Keep it secret: it opens your cloud backups.':
    'तुमच्या Lumvaro अकाउंटमधून मिळते. ती गुप्त ठेवा: तिच्यानेच तुमचे क्लाउड बॅकअप उघडतात.',
  'Save key': 'की सेव्ह करा',
  'Cloud backups belong to your Lumvaro account. Enter the account key first.':
    'क्लाउड बॅकअप तुमच्या Lumvaro अकाउंटशी जोडलेले असतात. आधी अकाउंट की टाका.',
  'Last cloud backup:': 'शेवटचा क्लाउड बॅकअप:',
  'Back up to cloud now': 'आत्ता क्लाउडवर बॅकअप घ्या',
  'Uploading…': 'अपलोड होत आहे…',
  'This account has no cloud backups yet.': 'या अकाउंटमध्ये अजून एकही क्लाउड बॅकअप नाही.',
  'Cloud backups': 'क्लाउड बॅकअप',
  'Saved {time}': '{time} ला सेव्ह केला',
  Restore: 'परत आणा',
  'Restore the backup from {date}': '{date} चा बॅकअप परत आणा',
  'Restoring…': 'डेटा परत आणत आहे…',
  'Restore the backup from {date}?': '{date} चा बॅकअप परत आणायचा?',
  'Replace ALL data on this PC with the cloud backup from {date}? A safety backup of the current data is taken first.':
    'या PC वरील सगळा डेटा {date} च्या क्लाउड बॅकअपने बदलायचा? आधी सध्याच्या डेटाचा सुरक्षा बॅकअप घेतला जातो.',
  'Yes, restore': 'हो, परत आणा',
  'Enter your account key in Settings to use cloud backup.': 'क्लाउड बॅकअप वापरण्यासाठी सेटिंग्जमध्ये तुमची अकाउंट की टाका.',
  "Can't reach the Lumvaro cloud. Check the internet connection.": 'Lumvaro क्लाउडशी संपर्क होत नाही. इंटरनेट कनेक्शन तपासा.',
  'Cloud backup failed.': 'क्लाउड बॅकअप झाला नाही.',
  'The online service address must start with https://.': 'ऑनलाइन सेवेचा पत्ता https:// ने सुरू व्हायला हवा.',

  // Restore view
  'Restore from a backup': 'बॅकअपमधून डेटा परत आणा',
  "Bring back a restaurant's data from the Lumvaro cloud, or from a backup file (e.g. from a USB drive after changing the PC).":
    'रेस्टॉरंटचा डेटा Lumvaro क्लाउडमधून किंवा बॅकअप फाइलमधून परत आणा (उदा. PC बदलल्यावर USB ड्राइव्हवरून).',
  'From the Lumvaro cloud': 'Lumvaro क्लाउडमधून',
  'From a backup file': 'बॅकअप फाइलमधून',
  'This backup folder could not be read: {folder}': 'हा बॅकअप फोल्डर वाचता आला नाही: {folder}',
  'No backups found in Documents/Lumvaro Backups. Paste the full path of a backup file below.':
    'Documents/Lumvaro Backups मध्ये एकही बॅकअप सापडला नाही. खाली बॅकअप फाइलचा पूर्ण पत्ता पेस्ट करा.',
  'Backup file path': 'बॅकअप फाइलचा पत्ता',
  'This replaces all current data. A safety backup of the current data is taken first.':
    'यामुळे सध्याचा सगळा डेटा बदलला जाईल. आधी सध्याच्या डेटाचा सुरक्षा बॅकअप घेतला जातो.',
  'Restore this backup': 'हा बॅकअप परत आणा',

  // The program's sentences when it refuses a backup
  "{name} is restored. To fit Lumvaro's limits, {n} {n|value|values} from the backup {n|was|were} changed; the audit log lists each one.":
    '{name} चा डेटा परत आला. Lumvaro च्या मर्यादेत बसवण्यासाठी बॅकअपमधील {n} {n|नोंदीत बदल केला|नोंदींमध्ये बदल केले}; प्रत्येक बदल ऑडिट लॉगमध्ये दिसेल.',
  "This backup's tables differ from Lumvaro's, so it was not restored.":
    'या बॅकअपमधील डेटाची रचना Lumvaro पेक्षा वेगळी आहे, म्हणून तो परत आणला नाही.',
  'The value Lumvaro could not have written is in {table} row {row}, column {column}.':
    'Lumvaro ने लिहिली नसती अशी किंमत {table} टेबलच्या {row} क्रमांकाच्या ओळीत, {column} कॉलममध्ये आहे.',
  'In {table} row {row}, column {column} names a row of {parent} that the backup does not hold.':
    '{table} टेबलच्या {row} क्रमांकाच्या ओळीतील {column} कॉलम {parent} टेबलमधील ज्या ओळीचा उल्लेख करतो, ती ओळ या बॅकअपमध्ये नाही.',
  'This backup has no active owner, so it was not restored.':
    'या बॅकअपमध्ये एकही सक्रिय मालक नाही, म्हणून तो परत आणला नाही.',
  'This backup file is still open in another program. Close that program first, then restore it.':
    'ही बॅकअप फाइल अजून दुसऱ्या प्रोग्राममध्ये उघडी आहे. आधी तो प्रोग्राम बंद करा, मग हा बॅकअप परत आणा.',
  'This backup unpacks to far more data than a Lumvaro backup holds, so it was not restored.':
    'हा बॅकअप उघडल्यावर Lumvaro बॅकअपमध्ये असतो त्यापेक्षा खूप जास्त डेटा तयार होतो, म्हणून तो परत आणला नाही.',
  "There is not enough free space on this computer's disk to restore this backup. Free some space and try again.":
    'हा बॅकअप परत आणण्यासाठी या संगणकाच्या डिस्कवर पुरेशी मोकळी जागा नाही. थोडी जागा मोकळी करा आणि पुन्हा प्रयत्न करा.',
};
