<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutWindow</name>
    <message>
        <source>&lt;b&gt;Engineering:&lt;/b&gt;
      the Songhaul team
       
&lt;b&gt;&lt;i&gt;With special thanks to:&lt;/i&gt;&lt;/b&gt;
      everyone who tested Songhaul

&lt;b&gt;Disclaimer:&lt;/b&gt;
&lt;font size=&quot;10&quot;&gt;SONGHAUL IS PROVIDED AS IS, WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING THE WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE. THE SONGHAUL TEAM AND THE OTHER COPYRIGHT HOLDERS ARE NOT LIABLE FOR ANY DAMAGES, DIRECT OR INDIRECT, THAT ARISE FROM THE USE OF THIS SOFTWARE OR FROM BEING UNABLE TO USE IT, INCLUDING LOST OR DAMAGED SONGS AND FILES.&lt;/font&gt;</source>
        <translation>&lt;b&gt;Entwicklung:&lt;/b&gt;
      das Songhaul-Team
       
&lt;b&gt;&lt;i&gt;Besonderer Dank an:&lt;/i&gt;&lt;/b&gt;
      alle, die Songhaul getestet haben

&lt;b&gt;Haftungsausschluss:&lt;/b&gt;
&lt;font size=&quot;10&quot;&gt;SONGHAUL WIRD OHNE MÄNGELGEWÄHR UND OHNE JEDE AUSDRÜCKLICHE ODER STILLSCHWEIGENDE GEWÄHRLEISTUNG BEREITGESTELLT, EINSCHLIESSLICH DER GEWÄHRLEISTUNG DER MARKTGÄNGIGKEIT UND DER EIGNUNG FÜR EINEN BESTIMMTEN ZWECK. DAS SONGHAUL-TEAM UND DIE ANDEREN RECHTEINHABER HAFTEN NICHT FÜR SCHÄDEN, DIREKTE ODER INDIREKTE, DIE AUS DER NUTZUNG DIESER SOFTWARE ODER AUS DER UNMÖGLICHKEIT IHRER NUTZUNG ENTSTEHEN, EINSCHLIESSLICH VERLORENER ODER BESCHÄDIGTER LIEDER UND DATEIEN.&lt;/font&gt;</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Copyright © 2026 the Songhaul team.
iPod picture drawn by the Songhaul team.
Licensed under the GPL-3.0-or-later.</source>
        <translation>Copyright © 2026 das Songhaul-Team.
iPod-Bild gezeichnet vom Songhaul-Team.
Lizenziert unter der GPL-3.0-or-later.</translation>
    </message>
</context>
<context>
    <name>App</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Export Songs…</source>
        <translation>Lieder exportieren …</translation>
    </message>
    <message>
        <source>Save Plays for Scrobbling…</source>
        <translation>Wiedergaben zum Scrobbeln speichern …</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über Songhaul</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Nach Aktualisierung suchen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>BrowseList</name>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>1 song</source>
        <translation>1 Lied</translation>
    </message>
    <message>
        <source>%1 songs</source>
        <translation>%1 Lieder</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
</context>
<context>
    <name>BrowserPanes</name>
    <message>
        <source>Artists</source>
        <translation>Interpreten</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>Alben</translation>
    </message>
</context>
<context>
    <name>Copy</name>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) copied</source>
        <translation>
            <numerusform>%n Datei kopiert</numerusform>
            <numerusform>%n Dateien kopiert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be copied:</source>
        <translation>
            <numerusform>%n Datei konnte nicht kopiert werden:</numerusform>
            <numerusform>%n Dateien konnten nicht kopiert werden:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The copy stopped, since the folder takes no more files (%1): %n file(s) [was|were] not copied.</source>
        <translation>
            <numerusform>Das Kopieren hat angehalten, da der Ordner keine Dateien mehr aufnimmt (%1): %n Datei wurde nicht kopiert.</numerusform>
            <numerusform>Das Kopieren hat angehalten, da der Ordner keine Dateien mehr aufnimmt (%1): %n Dateien wurden nicht kopiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Cancelled: %n file(s) [was|were] not copied.</source>
        <translation>
            <numerusform>Abgebrochen: %n Datei wurde nicht kopiert.</numerusform>
            <numerusform>Abgebrochen: %n Dateien wurden nicht kopiert.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Export</name>
    <message>
        <source>Album Artist/Album/Track Title</source>
        <translation>Albuminterpret/Album/Titel</translation>
    </message>
    <message>
        <source>Artist - Title</source>
        <translation>Interpret - Titel</translation>
    </message>
    <message>
        <source>Artist/Title</source>
        <translation>Interpret/Titel</translation>
    </message>
    <message>
        <source>The iPod&apos;s own names</source>
        <translation>Die eigenen Namen des iPods</translation>
    </message>
    <message>
        <source>{albumartist} (else the artist), {artist}, {album}, {title} (else the iPod&apos;s
file name), {track}, {track:02} (two digits, at most 9), {disc}, {disc-} (&quot;2-&quot; on
albums of more than one disc), {year}, {genre}, {composer}, {ipodname}, {ext};
&quot;/&quot; makes a folder; without {ext} the song&apos;s extension is added</source>
        <translation>{albumartist} (sonst der Interpret), {artist}, {album}, {title} (sonst der Dateiname
des iPods), {track}, {track:02} (zwei Ziffern, höchstens 9), {disc}, {disc-} („2-“ bei
Alben aus mehr als einer CD), {year}, {genre}, {composer}, {ipodname}, {ext};
„/“ legt einen Ordner an; ohne {ext} wird die Endung des Liedes angehängt</translation>
    </message>
    <message>
        <source>%1 is a link that leads outside the folder; what would go there went to %2</source>
        <translation>%1 ist ein Verweis, der aus dem Ordner hinausführt; was dorthin gehörte, kam nach %2</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <source>%1 is on a read-only disk</source>
        <translation>%1 liegt auf einem schreibgeschützten Laufwerk</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht beschrieben werden: %2</translation>
    </message>
    <message>
        <source>The names&apos; template is empty.</source>
        <translation>Die Vorlage für die Namen ist leer.</translation>
    </message>
    <message>
        <source>The &quot;}&quot; at character %1 closes no field.</source>
        <translation>Das „}“ an Zeichen %1 schließt kein Feld.</translation>
    </message>
    <message>
        <source>The &quot;{&quot; at character %1 is not closed.</source>
        <translation>Das „{“ an Zeichen %1 wird nicht geschlossen.</translation>
    </message>
    <message>
        <source>{%1} is not a field.</source>
        <translation>{%1} ist kein Feld.</translation>
    </message>
    <message>
        <source>{%1}: only {track:NN} and {disc:NN} take a width.</source>
        <translation>{%1}: Nur {track:NN} und {disc:NN} haben eine Breite.</translation>
    </message>
    <message>
        <source>{%1}: a width of at most %2 digits.</source>
        <translation>{%1}: eine Breite von höchstens %2 Ziffern.</translation>
    </message>
    <message>
        <source>it was changed after an export wrote it</source>
        <translation>sie wurde geändert, nachdem ein Export sie geschrieben hatte</translation>
    </message>
    <message>
        <source>an export of another playlist or iPod wrote it</source>
        <translation>ein Export einer anderen Wiedergabeliste oder eines anderen iPods hat sie geschrieben</translation>
    </message>
    <message>
        <source>the export did not write it</source>
        <translation>der Export hat sie nicht geschrieben</translation>
    </message>
    <message>
        <source>%1 was left as it is, since %2</source>
        <translation>%1 blieb, wie sie ist, da %2</translation>
    </message>
    <message>
        <source>the folder takes no more files</source>
        <translation>der Ordner nimmt keine Dateien mehr auf</translation>
    </message>
    <message numerus="yes">
        <source>%n of its songs [was|were] not copied</source>
        <translation>
            <numerusform>%n ihrer Lieder wurde nicht kopiert</numerusform>
            <numerusform>%n ihrer Lieder wurden nicht kopiert</numerusform>
        </translation>
    </message>
    <message>
        <source>%1; the playlist &quot;%2&quot; went to %3.</source>
        <translation>%1; die Wiedergabeliste „%2“ kam nach %3.</translation>
    </message>
    <message numerus="yes">
        <source>The export stopped, since the folder takes no more files (%1): %n of the %2 songs [was|were] not copied.</source>
        <translation>
            <numerusform>Der Export wurde angehalten, da der Ordner keine Dateien mehr aufnimmt (%1): %n der %2 Lieder wurde nicht kopiert.</numerusform>
            <numerusform>Der Export wurde angehalten, da der Ordner keine Dateien mehr aufnimmt (%1): %n der %2 Lieder wurden nicht kopiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n song(s) copied, </source>
        <translation>
            <numerusform>%n Lied kopiert, </numerusform>
            <numerusform>%n Lieder kopiert, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed, </source>
        <translation>
            <numerusform>%n fehlgeschlagen, </numerusform>
            <numerusform>%n fehlgeschlagen, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not tried, </source>
        <translation>
            <numerusform>%n nicht versucht, </numerusform>
            <numerusform>%n nicht versucht, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n already there</source>
        <translation>
            <numerusform>%n schon vorhanden</numerusform>
            <numerusform>%n schon vorhanden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; %n [copy&apos;s|copies&apos;] tags brought up to date</source>
        <translation>
            <numerusform>; die Tags von %n Kopie aktualisiert</numerusform>
            <numerusform>; die Tags von %n Kopien aktualisiert</numerusform>
        </translation>
    </message>
    <message>
        <source>; %1 and %2 written</source>
        <translation>; %1 und %2 geschrieben</translation>
    </message>
    <message numerus="yes">
        <source>%n album cover(s)</source>
        <translation>
            <numerusform>%n Albumcover</numerusform>
            <numerusform>%n Albumcover</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n playlist(s)</source>
        <translation>
            <numerusform>%n Wiedergabeliste</numerusform>
            <numerusform>%n Wiedergabelisten</numerusform>
        </translation>
    </message>
    <message>
        <source>; the iTunes library file was written</source>
        <translation>; die iTunes-Mediathekdatei wurde geschrieben</translation>
    </message>
    <message numerus="yes">
        <source>%n could not be written:</source>
        <translation>
            <numerusform>%n konnte nicht geschrieben werden:</numerusform>
            <numerusform>%n konnten nicht geschrieben werden:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not written:</source>
        <translation>
            <numerusform>%n nicht geschrieben:</numerusform>
            <numerusform>%n nicht geschrieben:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n could not be tagged and [was|were] copied as [it is|they are] on the iPod:</source>
        <translation>
            <numerusform>%n konnte nicht getaggt werden und wurde so kopiert, wie es auf dem iPod ist:</numerusform>
            <numerusform>%n konnten nicht getaggt werden und wurden so kopiert, wie sie auf dem iPod sind:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Cancelled: %n song(s) [was|were] not copied.</source>
        <translation>
            <numerusform>Abgebrochen: %n Lied wurde nicht kopiert.</numerusform>
            <numerusform>Abgebrochen: %n Lieder wurden nicht kopiert.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancelled: the covers and playlists left were not written.</source>
        <translation>Abgebrochen: Die übrigen Cover und Wiedergabelisten wurden nicht geschrieben.</translation>
    </message>
</context>
<context>
    <name>ExportWindow</name>
    <message>
        <source>Export Songs</source>
        <translation>Lieder exportieren</translation>
    </message>
    <message>
        <source>Song %1 of %2, %3 of %4</source>
        <translation>Lied %1 von %2, %3 von %4</translation>
    </message>
    <message>
        <source>, %1 left</source>
        <translation>, noch %1</translation>
    </message>
    <message>
        <source>Export folder</source>
        <translation>Exportordner</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Auswählen …</translation>
    </message>
    <message>
        <source>File names</source>
        <translation>Dateinamen</translation>
    </message>
    <message>
        <source>Reading the songs&apos; tags…</source>
        <translation>Die Tags der Lieder werden gelesen …</translation>
    </message>
    <message>
        <source>Write the iPod&apos;s playlists</source>
        <translation>Die Wiedergabelisten des iPods schreiben</translation>
    </message>
    <message>
        <source>Write what the iPod knows into the copies</source>
        <translation>Was der iPod weiß, in die Kopien schreiben</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Into:</source>
        <translation>Nach:</translation>
    </message>
    <message>
        <source>Names:</source>
        <translation>Namen:</translation>
    </message>
    <message>
        <source>For example:</source>
        <translation>Zum Beispiel:</translation>
    </message>
    <message>
        <source>Choose the Folder to Export Into</source>
        <translation>Ordner für den Export wählen</translation>
    </message>
    <message>
        <source>Looking at the folder…</source>
        <translation>Der Ordner wird angesehen …</translation>
    </message>
    <message numerus="yes">
        <source>%n song(s), %1</source>
        <translation>
            <numerusform>%n Lied, %1</numerusform>
            <numerusform>%n Lieder, %1</numerusform>
        </translation>
    </message>
    <message>
        <source>, %1 already there</source>
        <translation>, %1 schon vorhanden</translation>
    </message>
    <message numerus="yes">
        <source>, %n playlist(s)</source>
        <translation>
            <numerusform>, %n Wiedergabeliste</numerusform>
            <numerusform>, %n Wiedergabelisten</numerusform>
        </translation>
    </message>
    <message>
        <source>; %1 free</source>
        <translation>; %1 frei</translation>
    </message>
    <message>
        <source>The folder&apos;s disk is too small: %1 are needed.</source>
        <translation>Das Laufwerk des Ordners ist zu klein: %1 werden gebraucht.</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>Export beendet</translation>
    </message>
    <message>
        <source>Write an iTunes library file</source>
        <translation>Eine iTunes-Mediathekdatei schreiben</translation>
    </message>
    <message>
        <source>&quot;iTunes Library.xml&quot; in the folder lists every song with its ratings, play and skip counts, dates added and last played, and the iPod&apos;s playlists, for players that import an iTunes library (MusicBee, JRiver, rekordbox, Traktor, Serato, Swinsian).</source>
        <translation>„iTunes Library.xml“ im Ordner führt jedes Lied mit Bewertung, Wiedergabe- und Überspringzahl, Hinzufügedatum und letzter Wiedergabe auf, dazu die Wiedergabelisten des iPods – für Player, die eine iTunes-Mediathek importieren (MusicBee, JRiver, rekordbox, Traktor, Serato, Swinsian).</translation>
    </message>
    <message>
        <source>Reading the songs&apos; tags… %1 of %2</source>
        <translation>Die Tags der Lieder werden gelesen … %1 von %2</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>The names a song&apos;s own tags lack, its rating and its play count, from the iPod&apos;s library, go into the copy&apos;s tags, and its album&apos;s cover when it carries no picture. The iPod&apos;s files and the audio stay as they are.</source>
        <translation>Die Namen, die den eigenen Tags eines Lieds fehlen, seine Bewertung und seine Wiedergabezahl aus der Bibliothek des iPods kommen in die Tags der Kopie, und das Cover seines Albums, wenn es kein Bild trägt. Die Dateien des iPods und der Ton bleiben, wie sie sind.</translation>
    </message>
</context>
<context>
    <name>IpodInfoDrawer</name>
    <message>
        <source>Model:</source>
        <translation>Modell:</translation>
    </message>
    <message>
        <source>Capacity:</source>
        <translation>Kapazität:</translation>
    </message>
    <message>
        <source>Free:</source>
        <translation>Frei:</translation>
    </message>
    <message>
        <source>Songs:</source>
        <translation>Lieder:</translation>
    </message>
    <message>
        <source>Playlists:</source>
        <translation>Wiedergabelisten:</translation>
    </message>
    <message>
        <source>SysInfo</source>
        <translation>SysInfo</translation>
    </message>
    <message>
        <source>SysInfo, as the iPod writes it:</source>
        <translation>SysInfo, wie der iPod sie schreibt:</translation>
    </message>
    <message>
        <source>not said in SysInfo</source>
        <translation>in SysInfo nicht angegeben</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>counting…</source>
        <translation>wird gezählt …</translation>
    </message>
    <message>
        <source>the iPod has no library of its own</source>
        <translation>der iPod hat keine eigene Mediathek</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Save a Copy of the Song</source>
        <translation>Eine Kopie des Liedes speichern</translation>
    </message>
    <message>
        <source>Choose a Folder to Copy the Songs Into</source>
        <translation>Ordner wählen, in den die Lieder kopiert werden</translation>
    </message>
    <message>
        <source>Save the Plays for Scrobbling</source>
        <translation>Die Wiedergaben zum Scrobbeln speichern</translation>
    </message>
    <message>
        <source>Songhaul</source>
        <translation>Songhaul</translation>
    </message>
    <message>
        <source>Find iPod</source>
        <translation>iPod finden</translation>
    </message>
    <message>
        <source>Eject iPod</source>
        <translation>iPod auswerfen</translation>
    </message>
    <message>
        <source>iPods found</source>
        <translation>Gefundene iPods</translation>
    </message>
    <message>
        <source>iPod Info</source>
        <translation>iPod-Info</translation>
    </message>
    <message>
        <source>Find Songs</source>
        <translation>Lieder finden</translation>
    </message>
    <message>
        <source>Playlists</source>
        <translation>Wiedergabelisten</translation>
    </message>
    <message>
        <source>Search artists, titles, albums and file names</source>
        <translation>Interpreten, Titel, Alben und Dateinamen durchsuchen</translation>
    </message>
    <message>
        <source>Artist, title, album or file</source>
        <translation>Interpret, Titel, Album oder Datei</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>File infos</source>
        <translation>Dateiinfos</translation>
    </message>
    <message>
        <source>Save file</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>Export Songs…</source>
        <translation>Lieder exportieren …</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Blättern</translation>
    </message>
    <message>
        <source>Artists and albums</source>
        <translation>Interpreten und Alben</translation>
    </message>
    <message>
        <source>Show the Artists and Albums lists</source>
        <translation>Die Listen der Interpreten und Alben zeigen</translation>
    </message>
    <message>
        <source>Songs</source>
        <translation>Lieder</translation>
    </message>
    <message>
        <source>Songs shown</source>
        <translation>Angezeigte Lieder</translation>
    </message>
    <message>
        <source>Reading the songs&apos; tags</source>
        <translation>Die Tags der Lieder werden gelesen</translation>
    </message>
    <message>
        <source>Tags: %1 of %2</source>
        <translation>Tags: %1 von %2</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Stop reading the songs&apos; tags</source>
        <translation>Das Lesen der Tags der Lieder anhalten</translation>
    </message>
    <message>
        <source>No song matches “%1”</source>
        <translation>Kein Lied passt zu „%1“</translation>
    </message>
    <message>
        <source>%1 of %2 songs</source>
        <translation>%1 von %2 Liedern</translation>
    </message>
    <message>
        <source>1 song</source>
        <translation>1 Lied</translation>
    </message>
    <message>
        <source>%1 songs</source>
        <translation>%1 Lieder</translation>
    </message>
    <message>
        <source>%1 has been unplugged</source>
        <translation>Die Verbindung zu %1 wurde getrennt</translation>
    </message>
    <message>
        <source>All Songs</source>
        <translation>Alle Lieder</translation>
    </message>
    <message>
        <source>Copying %1 of %2: %3</source>
        <translation>Kopiere %1 von %2: %3</translation>
    </message>
    <message>
        <source>File copied</source>
        <translation>Datei kopiert</translation>
    </message>
    <message>
        <source>%1 could not be copied: %2.</source>
        <translation>%1 konnte nicht kopiert werden: %2.</translation>
    </message>
    <message>
        <source> (and %1 more: point here)</source>
        <translation> (und %1 weitere: hierher zeigen)</translation>
    </message>
    <message>
        <source>Find your iPod first: its plays are kept in its library.</source>
        <translation>Finden Sie zuerst Ihren iPod: Seine Wiedergaben stehen in seiner Bibliothek.</translation>
    </message>
    <message>
        <source>The iPod has been ejected and can be unplugged.</source>
        <translation>Der iPod wurde ausgeworfen und kann abgezogen werden.</translation>
    </message>
    <message>
        <source>%1 is a folder, not a disk of its own: it has been closed, and there was nothing to unmount.</source>
        <translation>%1 ist ein Ordner, kein eigener Datenträger: Er wurde geschlossen, und es gab nichts auszuhängen.</translation>
    </message>
</context>
<context>
    <name>PlaysSaving</name>
    <message>
        <source>This iPod has no library of its own, so it keeps no plays.</source>
        <translation>Dieser iPod hat keine eigene Mediathek und merkt sich daher keine Wiedergaben.</translation>
    </message>
    <message>
        <source>The iPod&apos;s library could not be read: %1.</source>
        <translation>Die Mediathek des iPods konnte nicht gelesen werden: %1.</translation>
    </message>
    <message>
        <source>The iPod has recorded no plays since its last sync.</source>
        <translation>Der iPod hat seit dem letzten Abgleich keine Wiedergaben aufgezeichnet.</translation>
    </message>
    <message>
        <source>The plays could not be saved in %1: %2.</source>
        <translation>Die Wiedergaben konnten nicht in %1 gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>Saved %1 of %2 for scrobbling in %3.</source>
        <translation>%1 von %2 zum Scrobbeln in %3 gespeichert.</translation>
    </message>
    <message>
        <source>The iPod&apos;s library could not be read whole: plays of the songs after the damage are missing.</source>
        <translation>Die Mediathek des iPods konnte nicht ganz gelesen werden: Die Wiedergaben der Lieder nach der beschädigten Stelle fehlen.</translation>
    </message>
    <message>
        <source>The plays of %1 song were left out: the iPod&apos;s counts of them are damaged.</source>
        <translation>Die Wiedergaben von %1 Lied wurden ausgelassen: Die Zähler des iPods dafür sind beschädigt.</translation>
    </message>
    <message>
        <source>The plays of %1 songs were left out: the iPod&apos;s counts of them are damaged.</source>
        <translation>Die Wiedergaben von %1 Liedern wurden ausgelassen: Die Zähler des iPods dafür sind beschädigt.</translation>
    </message>
    <message>
        <source>The plays of %1 song were left out: the iPod recorded no time for them.</source>
        <translation>Die Wiedergaben von %1 Lied wurden ausgelassen: Der iPod hat dafür keinen Zeitpunkt aufgezeichnet.</translation>
    </message>
    <message>
        <source>The plays of %1 songs were left out: the iPod recorded no time for them.</source>
        <translation>Die Wiedergaben von %1 Liedern wurden ausgelassen: Der iPod hat dafür keinen Zeitpunkt aufgezeichnet.</translation>
    </message>
    <message>
        <source>%1 play was left out: its time lies before October 2001 or more than a day ahead of this computer&apos;s clock.</source>
        <translation>%1 Wiedergabe wurde ausgelassen: Ihr Zeitpunkt liegt vor Oktober 2001 oder laut der Uhr dieses Computers mehr als einen Tag in der Zukunft.</translation>
    </message>
    <message>
        <source>%1 plays were left out: their times lie before October 2001 or more than a day ahead of this computer&apos;s clock.</source>
        <translation>%1 Wiedergaben wurden ausgelassen: Ihre Zeitpunkte liegen vor Oktober 2001 oder laut der Uhr dieses Computers mehr als einen Tag in der Zukunft.</translation>
    </message>
    <message>
        <source>No plays could be saved.</source>
        <translation>Es konnten keine Wiedergaben gespeichert werden.</translation>
    </message>
    <message>
        <source>The plays could not be saved in %1: it is not a file.</source>
        <translation>Die Wiedergaben konnten nicht in %1 gespeichert werden: Das ist keine Datei.</translation>
    </message>
    <message>
        <source>%1 play</source>
        <translation>%1 Wiedergabe</translation>
    </message>
    <message>
        <source>%1 plays</source>
        <translation>%1 Wiedergaben</translation>
    </message>
    <message>
        <source>%1 song</source>
        <translation>%1 Lied</translation>
    </message>
    <message>
        <source>%1 songs</source>
        <translation>%1 Liedern</translation>
    </message>
    <message>
        <source>%1 of them began more than 14 days ago: Last.fm ignores plays older than two weeks; ListenBrainz accepts them.</source>
        <translation>Bei %1 davon liegt der Beginn mehr als 14 Tage zurück: Last.fm ignoriert Wiedergaben, die älter als zwei Wochen sind; ListenBrainz nimmt sie an.</translation>
    </message>
    <message>
        <source>The time of %1 repeat play is estimated, since the iPod keeps only the time of a song&apos;s last play.</source>
        <translation>Der Zeitpunkt von %1 wiederholten Wiedergabe ist geschätzt, da der iPod nur den Zeitpunkt der letzten Wiedergabe eines Liedes speichert.</translation>
    </message>
    <message>
        <source>The times of %1 repeat plays are estimated, since the iPod keeps only the time of a song&apos;s last play.</source>
        <translation>Die Zeitpunkte von %1 wiederholten Wiedergaben sind geschätzt, da der iPod nur den Zeitpunkt der letzten Wiedergabe eines Liedes speichert.</translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>List options</source>
        <translation>Listenoptionen</translation>
    </message>
    <message>
        <source>Details (Artist + Track)</source>
        <translation>Details (Interpret + Titel)</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PreviewPlayer</name>
    <message>
        <source>No sound device was found: the song cannot be heard.</source>
        <translation>Es wurde kein Audiogerät gefunden: Das Lied kann nicht angehört werden.</translation>
    </message>
    <message>
        <source>The song cannot be played: %1</source>
        <translation>Das Lied kann nicht abgespielt werden: %1</translation>
    </message>
</context>
<context>
    <name>ScanProgressWindow</name>
    <message>
        <source>Finding songs...</source>
        <translation>Lieder werden gesucht ...</translation>
    </message>
    <message>
        <source>Songhaul is finding your songs, please wait... </source>
        <translation>Songhaul sucht Ihre Lieder, bitte warten ... </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>1 song found</source>
        <translation>1 Lied gefunden</translation>
    </message>
    <message>
        <source>%1 songs found</source>
        <translation>%1 Lieder gefunden</translation>
    </message>
</context>
<context>
    <name>SongBrowser</name>
    <message>
        <source>Unknown Artist</source>
        <translation>Unbekannter Interpret</translation>
    </message>
    <message>
        <source>Unknown Album</source>
        <translation>Unbekanntes Album</translation>
    </message>
</context>
<context>
    <name>SongDetailsDrawer</name>
    <message>
        <source>MP3 audio file</source>
        <translation>MP3-Audiodatei</translation>
    </message>
    <message>
        <source>AAC audio file</source>
        <translation>AAC-Audiodatei</translation>
    </message>
    <message>
        <source>File infos</source>
        <translation>Dateiinfos</translation>
    </message>
    <message>
        <source>Infos</source>
        <translation>Infos</translation>
    </message>
    <message>
        <source>Artist:</source>
        <translation>Interpret:</translation>
    </message>
    <message>
        <source>Album:</source>
        <translation>Album:</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Track:</source>
        <translation>Titelnr.:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Year:</source>
        <translation>Jahr:</translation>
    </message>
    <message>
        <source>Genre:</source>
        <translation>Genre:</translation>
    </message>
    <message>
        <source>Disc:</source>
        <translation>CD-Nr.:</translation>
    </message>
    <message>
        <source>Rating:</source>
        <translation>Bewertung:</translation>
    </message>
    <message>
        <source>Plays:</source>
        <translation>Wiedergaben:</translation>
    </message>
    <message>
        <source>Kind:</source>
        <translation>Art:</translation>
    </message>
    <message>
        <source>Bit rate:</source>
        <translation>Bitrate:</translation>
    </message>
    <message>
        <source>Added:</source>
        <translation>Hinzugefügt:</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>Tonhöhe</translation>
    </message>
    <message>
        <source>Cover</source>
        <translation>Cover</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 of 5 stars</source>
        <translation>%1 von 5 Sternen</translation>
    </message>
    <message>
        <source>%1 kbit/s</source>
        <translation>%1 kbit/s</translation>
    </message>
    <message>
        <source>No cover</source>
        <translation>Kein Cover</translation>
    </message>
</context>
<context>
    <name>SongList</name>
    <message>
        <source>%1 of 5 stars</source>
        <translation>%1 von 5 Sternen</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Interpret</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Track number</source>
        <translation>Titelnummer</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Genre</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>Bit rate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Bewertung</translation>
    </message>
    <message>
        <source>Plays</source>
        <translation>Wiedergaben</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>An update is released, get it at </source>
        <translation>Eine neue Version ist erschienen, sie ist erhältlich unter </translation>
    </message>
    <message>
        <source>Your version is newer than the currently available version!</source>
        <translation>Ihre Version ist neuer als die zurzeit erhältliche!</translation>
    </message>
    <message>
        <source>Your software is current.</source>
        <translation>Ihre Software ist aktuell.</translation>
    </message>
    <message>
        <source>Could not check for an update: %1 is not a secure (https) address.</source>
        <translation>Die Suche nach einer Aktualisierung war nicht möglich: %1 ist keine sichere (https-)Adresse.</translation>
    </message>
    <message>
        <source>Could not check for an update: %1 sent more than a version file.</source>
        <translation>Die Suche nach einer Aktualisierung war nicht möglich: %1 hat mehr als eine Versionsdatei geschickt.</translation>
    </message>
    <message>
        <source>Could not check for an update: %1 sent the check on to an address that is not secure.</source>
        <translation>Die Suche nach einer Aktualisierung war nicht möglich: %1 hat an eine unsichere Adresse weitergeleitet.</translation>
    </message>
    <message>
        <source>Could not check for an update: %1 answered with error %2.</source>
        <translation>Die Suche nach einer Aktualisierung war nicht möglich: %1 hat mit Fehler %2 geantwortet.</translation>
    </message>
    <message>
        <source>Could not reach %1: no answer within %2 seconds.</source>
        <translation>%1 war nicht erreichbar: keine Antwort innerhalb von %2 Sekunden.</translation>
    </message>
    <message>
        <source>Could not reach %1: %2.</source>
        <translation>%1 war nicht erreichbar: %2.</translation>
    </message>
    <message>
        <source>Could not check for an update: %1 sent no version number.</source>
        <translation>Die Suche nach einer Aktualisierung war nicht möglich: %1 hat keine Versionsnummer geschickt.</translation>
    </message>
</context>
<context>
    <name>ipod</name>
    <message>
        <source>iPod (1st generation)</source>
        <translation>iPod (1. Generation)</translation>
    </message>
    <message>
        <source>iPod (2nd generation)</source>
        <translation>iPod (2. Generation)</translation>
    </message>
    <message>
        <source>iPod (3rd generation)</source>
        <translation>iPod (3. Generation)</translation>
    </message>
    <message>
        <source>iPod (4th generation)</source>
        <translation>iPod (4. Generation)</translation>
    </message>
    <message>
        <source>iPod photo</source>
        <translation>iPod photo</translation>
    </message>
    <message>
        <source>iPod with video (5th generation)</source>
        <translation>iPod mit Video (5. Generation)</translation>
    </message>
    <message>
        <source>iPod with video (5th generation, late 2006)</source>
        <translation>iPod mit Video (5. Generation, Ende 2006)</translation>
    </message>
    <message>
        <source>iPod classic (1st generation)</source>
        <translation>iPod classic (1. Generation)</translation>
    </message>
    <message>
        <source>iPod classic (2nd generation)</source>
        <translation>iPod classic (2. Generation)</translation>
    </message>
    <message>
        <source>iPod classic (3rd generation)</source>
        <translation>iPod classic (3. Generation)</translation>
    </message>
    <message>
        <source>iPod mini (1st generation)</source>
        <translation>iPod mini (1. Generation)</translation>
    </message>
    <message>
        <source>iPod mini (2nd generation)</source>
        <translation>iPod mini (2. Generation)</translation>
    </message>
    <message>
        <source>iPod nano (1st generation)</source>
        <translation>iPod nano (1. Generation)</translation>
    </message>
    <message>
        <source>iPod nano (2nd generation)</source>
        <translation>iPod nano (2. Generation)</translation>
    </message>
    <message>
        <source>iPod nano (3rd generation)</source>
        <translation>iPod nano (3. Generation)</translation>
    </message>
    <message>
        <source>iPod nano (4th generation)</source>
        <translation>iPod nano (4. Generation)</translation>
    </message>
    <message>
        <source>iPod nano (5th generation)</source>
        <translation>iPod nano (5. Generation)</translation>
    </message>
    <message>
        <source>iPod nano (6th generation)</source>
        <translation>iPod nano (6. Generation)</translation>
    </message>
    <message>
        <source>iPod shuffle (1st generation)</source>
        <translation>iPod shuffle (1. Generation)</translation>
    </message>
    <message>
        <source>iPod shuffle (2nd generation)</source>
        <translation>iPod shuffle (2. Generation)</translation>
    </message>
    <message>
        <source>iPod shuffle (3rd generation)</source>
        <translation>iPod shuffle (3. Generation)</translation>
    </message>
    <message>
        <source>iPod shuffle (4th generation)</source>
        <translation>iPod shuffle (4. Generation)</translation>
    </message>
    <message>
        <source>white</source>
        <translation>weiß</translation>
    </message>
    <message>
        <source>black</source>
        <translation>schwarz</translation>
    </message>
    <message>
        <source>silver</source>
        <translation>silber</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>blau</translation>
    </message>
    <message>
        <source>pink</source>
        <translation>pink</translation>
    </message>
    <message>
        <source>green</source>
        <translation>grün</translation>
    </message>
    <message>
        <source>gold</source>
        <translation>gold</translation>
    </message>
    <message>
        <source>orange</source>
        <translation>orange</translation>
    </message>
    <message>
        <source>purple</source>
        <translation>violett</translation>
    </message>
    <message>
        <source>red</source>
        <translation>rot</translation>
    </message>
    <message>
        <source>yellow</source>
        <translation>gelb</translation>
    </message>
    <message>
        <source>stainless steel</source>
        <translation>Edelstahl</translation>
    </message>
    <message>
        <source>U2 Special Edition</source>
        <translation>U2 Special Edition</translation>
    </message>
    <message>
        <source>sold by HP</source>
        <translation>von HP verkauft</translation>
    </message>
    <message>
        <source>model %1, not one this program knows</source>
        <translation>Modell %1, das dieses Programm nicht kennt</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Gets your songs off an iPod.</source>
        <translation>Holt Ihre Lieder von einem iPod.</translation>
    </message>
    <message>
        <source>Also look for an iPod in DIR (repeatable).</source>
        <translation>Auch in DIR nach einem iPod suchen (wiederholbar).</translation>
    </message>
</context>
</TS>
