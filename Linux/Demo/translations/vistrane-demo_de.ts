<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
  <context>
    <name>MainController</name>
    <message>
      <source>Column</source>
      <translation>Säulen</translation>
    </message>
    <message>
      <source>Bar</source>
      <translation>Balken</translation>
    </message>
    <message>
      <source>Area</source>
      <translation>Fläche</translation>
    </message>
    <message>
      <source>Line</source>
      <translation>Linie</translation>
    </message>
    <message>
      <source>Step line</source>
      <translation>Stufenlinie</translation>
    </message>
    <message>
      <source>Ribbon</source>
      <translation>Band (3D)</translation>
    </message>
    <message>
      <source>Pie</source>
      <translation>Kreis</translation>
    </message>
    <message>
      <source>Doughnut</source>
      <translation>Ring</translation>
    </message>
    <message>
      <source>Bubble</source>
      <translation>Blasen</translation>
    </message>
    <message>
      <source>Scatter</source>
      <translation>Punkte</translation>
    </message>
    <message>
      <source>Surface</source>
      <translation>Oberfläche</translation>
    </message>
    <message>
      <source>Candlestick</source>
      <translation>Kerzen</translation>
    </message>
    <message>
      <source>OHLC</source>
      <translation>OHLC</translation>
    </message>
    <message>
      <source>Band</source>
      <translation>Bereich</translation>
    </message>
    <message>
      <source>Sequence</source>
      <translation>Abfolge</translation>
    </message>
    <message>
      <source>Radar</source>
      <translation>Netz</translation>
    </message>
    <message>
      <source>Funnel</source>
      <translation>Trichter</translation>
    </message>
    <message>
      <source>Heatmap</source>
      <translation>Wärmebild</translation>
    </message>
    <message>
      <source>Tree</source>
      <translation>Baum</translation>
    </message>
    <message>
      <source>Tree Map</source>
      <translation>Kacheln</translation>
    </message>
    <message>
      <source>Map</source>
      <translation>Karte</translation>
    </message>
    <message>
      <source>Sankey</source>
      <translation>Sankey</translation>
    </message>
    <message>
      <source>Pie rotation</source>
      <translation>Kreis mit Drehung</translation>
    </message>
    <message>
      <source>Multichart</source>
      <translation>Kombiniert</translation>
    </message>
    <message>
      <source>Absolute</source>
      <translation>Absolut</translation>
    </message>
    <message>
      <source>Additive</source>
      <translation>Gestapelt</translation>
    </message>
    <message>
      <source>Percent</source>
      <translation>Prozent</translation>
    </message>
    <message>
      <source>Slice</source>
      <translation>Segmente</translation>
    </message>
    <message>
      <source>Smooth data</source>
      <translation>Daten glätten</translation>
    </message>
    <message>
      <source>Smooth grid</source>
      <translation>Gitter glätten</translation>
    </message>
    <message>
      <source>Show border</source>
      <translation>Rand zeigen</translation>
    </message>
    <message>
      <source>Tooltips instead of labels</source>
      <translation>Hinweise statt Beschriftungen</translation>
    </message>
    <message>
      <source>Show tooltips</source>
      <translation>Hinweise zeigen</translation>
    </message>
    <message>
      <source>Show markers</source>
      <translation>Markierungen zeigen</translation>
    </message>
    <message>
      <source>Legend</source>
      <translation>Legende</translation>
    </message>
    <message>
      <source>Caption</source>
      <translation>Titel</translation>
    </message>
    <message>
      <source>X-Axis</source>
      <translation>X-Achse</translation>
    </message>
    <message>
      <source>Y-Axis</source>
      <translation>Y-Achse</translation>
    </message>
    <message>
      <source>Z-Axis</source>
      <translation>Z-Achse</translation>
    </message>
    <message>
      <source>Light colors</source>
      <translation>Helle Farben</translation>
    </message>
    <message>
      <source>Dark colors</source>
      <translation>Dunkle Farben</translation>
    </message>
    <message>
      <source>Simple colors</source>
      <translation>Einfache Farben</translation>
    </message>
    <message>
      <source>Image</source>
      <translation>Bild</translation>
    </message>
    <message>
      <source>Anti-aliasing</source>
      <translation>Kantenglättung</translation>
    </message>
    <message>
      <source>16 (smooth)</source>
      <translation>16 (glatt)</translation>
    </message>
    <message>
      <source>32 (smooth)</source>
      <translation>32 (glatt)</translation>
    </message>
    <message>
      <source>About Vistrane</source>
      <translation>Über Vistrane</translation>
    </message>
    <message>
      <source>Quit</source>
      <translation>Beenden</translation>
    </message>
    <message>
      <source>View</source>
      <translation>Ansicht</translation>
    </message>
    <message>
      <source>Charts</source>
      <translation>Diagramme</translation>
    </message>
    <message>
      <source>Effects</source>
      <translation>Effekte</translation>
    </message>
    <message>
      <source>Streaming</source>
      <translation>Datenstrom</translation>
    </message>
    <message>
      <source>Layout</source>
      <translation>Darstellung</translation>
    </message>
    <message>
      <source>Window</source>
      <translation>Fenster</translation>
    </message>
    <message>
      <source>Minimize</source>
      <translation>Minimieren</translation>
    </message>
    <message>
      <source>Full screen</source>
      <translation>Vollbild</translation>
    </message>
    <message>
      <source>Zoom</source>
      <translation>Zoomen</translation>
    </message>
    <message>
      <source>Bring All to Front</source>
      <translation>Alle nach vorne bringen</translation>
    </message>
    <message>
      <source>Help</source>
      <translation>Hilfe</translation>
    </message>
    <message>
      <source>Replay</source>
      <translation>Wiederholen</translation>
    </message>
    <message>
      <source>Reset</source>
      <translation>Zurücksetzen</translation>
    </message>
    <message>
      <source>Vistrane</source>
      <translation>Vistrane</translation>
    </message>
    <message>
      <source>2D</source>
      <translation>2D</translation>
    </message>
    <message>
      <source>3D</source>
      <translation>3D</translation>
    </message>
    <message>
      <source>Toolbar</source>
      <translation>Werkzeugleiste</translation>
    </message>
    <message>
      <source>View:</source>
      <translation>Ansicht:</translation>
    </message>
    <message>
      <source>Number of series</source>
      <translation>Anzahl der Reihen</translation>
    </message>
    <message>
      <source>Number of years</source>
      <translation>Anzahl der Jahre</translation>
    </message>
    <message>
      <source>Resolution</source>
      <translation>Auflösung</translation>
    </message>
    <message>
      <source>Demo type</source>
      <translation>Art der Vorführung</translation>
    </message>
    <message>
      <source>Layout settings</source>
      <translation>Darstellung einstellen</translation>
    </message>
    <message>
      <source>Chart type</source>
      <translation>Diagrammart</translation>
    </message>
    <message>
      <source>Play animation</source>
      <translation>Animation abspielen</translation>
    </message>
  </context>
  <context>
    <name>AboutDialog</name>
    <message>
      <source>Vistrane demonstrates interactive 2D and 3D charts drawn by the graphics processor: columns, areas, pies, surfaces, maps, streaming data and more. More information is found at %1.</source>
      <translation>Vistrane zeigt interaktive 2D- und 3D-Diagramme, die der Grafikprozessor zeichnet: Säulen, Flächen, Kreise, Oberflächen, Karten, Datenströme und mehr. Mehr dazu unter %1.</translation>
    </message>
    <message>
      <source>Copyright © __YEAR__ the Vistrane developers</source>
      <translation>Copyright © __YEAR__ die Entwickler von Vistrane</translation>
    </message>
  </context>
  <context>
    <name>ChartController</name>
    <message>
      <source>Series %d</source>
      <translation>Reihe %d</translation>
    </message>
    <message>
      <source>%@
Year = %@
Value = %.2f</source>
      <translation>%@
Jahr = %@
Wert = %.2f</translation>
    </message>
    <message>
      <source>%@
Value = %.2f
Year = %@</source>
      <translation>%@
Wert = %.2f
Jahr = %@</translation>
    </message>
    <message>
      <source>%@
X = %.2f
Y = %.2f</source>
      <translation>%@
X = %.2f
Y = %.2f</translation>
    </message>
    <message>
      <source>%@
X = %.2f
Y = %.2f
Z = %.2f</source>
      <translation>%@
X = %.2f
Y = %.2f
Z = %.2f</translation>
    </message>
    <message>
      <source>%@
Open = %.2f
Close = %.2f
Low = %.2f
High = %.2f</source>
      <translation>%@
Eröffnung = %.2f
Schluss = %.2f
Tief = %.2f
Hoch = %.2f</translation>
    </message>
    <message>
      <source>%@
Low = %.2f
High = %.2f</source>
      <translation>%@
Tief = %.2f
Hoch = %.2f</translation>
    </message>
    <message>
      <source>%@
Open = %.2f
Close = %.2f</source>
      <translation>%@
Eröffnung = %.2f
Schluss = %.2f</translation>
    </message>
    <message>
      <source>%@
Value = %.2f</source>
      <translation>%@
Wert = %.2f</translation>
    </message>
    <message>
      <source>Column</source>
      <translation>Säulen</translation>
    </message>
    <message>
      <source>Bar</source>
      <translation>Balken</translation>
    </message>
    <message>
      <source>Area</source>
      <translation>Fläche</translation>
    </message>
    <message>
      <source>Line</source>
      <translation>Linie</translation>
    </message>
    <message>
      <source>Step line</source>
      <translation>Stufenlinie</translation>
    </message>
    <message>
      <source>Ribbon</source>
      <translation>Band (3D)</translation>
    </message>
    <message>
      <source>Pie</source>
      <translation>Kreis</translation>
    </message>
    <message>
      <source>Doughnut</source>
      <translation>Ring</translation>
    </message>
    <message>
      <source>Bubble</source>
      <translation>Blasen</translation>
    </message>
    <message>
      <source>Scatter</source>
      <translation>Punkte</translation>
    </message>
    <message>
      <source>Surface</source>
      <translation>Oberfläche</translation>
    </message>
    <message>
      <source>Candlestick</source>
      <translation>Kerzen</translation>
    </message>
    <message>
      <source>OHLC</source>
      <translation>OHLC</translation>
    </message>
    <message>
      <source>Band</source>
      <translation>Bereich</translation>
    </message>
    <message>
      <source>Sequence</source>
      <translation>Abfolge</translation>
    </message>
    <message>
      <source>Radar</source>
      <translation>Netz</translation>
    </message>
    <message>
      <source>Funnel</source>
      <translation>Trichter</translation>
    </message>
    <message>
      <source>Heatmap</source>
      <translation>Wärmebild</translation>
    </message>
    <message>
      <source>Tree</source>
      <translation>Baum</translation>
    </message>
    <message>
      <source>Tree Map</source>
      <translation>Kacheln</translation>
    </message>
    <message>
      <source>World Map</source>
      <translation>Weltkarte</translation>
    </message>
    <message>
      <source>Sankey</source>
      <translation>Sankey</translation>
    </message>
    <message>
      <source>Rotation of pie, tap play to see animation</source>
      <translation>Kreis mit Drehung, für die Animation auf Abspielen tippen</translation>
    </message>
    <message>
      <source>Multichart, tap point to see animation</source>
      <translation>Kombiniert, für die Animation auf einen Punkt tippen</translation>
    </message>
    <message>
      <source>Microphone spectrum</source>
      <translation>Mikrofonspektrum</translation>
    </message>
    <message>
      <source>Microphone spectrum &lt;not working&gt;</source>
      <translation>Mikrofonspektrum &lt;funktioniert nicht&gt;</translation>
    </message>
    <message>
      <source>X-Axis</source>
      <translation>X-Achse</translation>
    </message>
    <message>
      <source>Y-Axis</source>
      <translation>Y-Achse</translation>
    </message>
    <message>
      <source>Z-Axis</source>
      <translation>Z-Achse</translation>
    </message>
    <message>
      <source>Hz</source>
      <translation>Hz</translation>
    </message>
    <message>
      <source>Amount</source>
      <translation>Stärke</translation>
    </message>
    <message>
      <source>Time</source>
      <translation>Zeit</translation>
    </message>
    <message>
      <source>All series</source>
      <translation>Alle Reihen</translation>
    </message>
    <message>
      <source>Alpha</source>
      <translation>Alpha</translation>
    </message>
    <message>
      <source>Beta</source>
      <translation>Beta</translation>
    </message>
    <message>
      <source>Gamma</source>
      <translation>Gamma</translation>
    </message>
    <message>
      <source>Delta</source>
      <translation>Delta</translation>
    </message>
    <message>
      <source>Total Revenue</source>
      <translation>Gesamtumsatz</translation>
    </message>
    <message>
      <source>Cost of Sales</source>
      <translation>Umsatzkosten</translation>
    </message>
    <message>
      <source>Gross Profit</source>
      <translation>Bruttogewinn</translation>
    </message>
    <message>
      <source>R&amp;D</source>
      <translation>F&amp;E</translation>
    </message>
    <message>
      <source>Design</source>
      <translation>Gestaltung</translation>
    </message>
    <message>
      <source>Testing</source>
      <translation>Prüfung</translation>
    </message>
    <message>
      <source>Support</source>
      <translation>Kundendienst</translation>
    </message>
    <message>
      <source>Operating Expenses</source>
      <translation>Betriebsausgaben</translation>
    </message>
    <message>
      <source>Operating Profit</source>
      <translation>Betriebsgewinn</translation>
    </message>
    <message>
      <source>Transportation</source>
      <translation>Transport</translation>
    </message>
    <message>
      <source>Housing</source>
      <translation>Räume</translation>
    </message>
    <message>
      <source>Department 1</source>
      <translation>Abteilung 1</translation>
    </message>
    <message>
      <source>Department 2</source>
      <translation>Abteilung 2</translation>
    </message>
    <message>
      <source>Department 3</source>
      <translation>Abteilung 3</translation>
    </message>
    <message>
      <source>Department 4</source>
      <translation>Abteilung 4</translation>
    </message>
    <message>
      <source>y = sin(a·x)·cos(b·z)</source>
      <translation>y = sin(a·x)·cos(b·z)</translation>
    </message>
    <message>
      <source>y = a·atan(b·x·z)</source>
      <translation>y = a·atan(b·x·z)</translation>
    </message>
    <message>
      <source>y = a·(x²+z²)</source>
      <translation>y = a·(x²+z²)</translation>
    </message>
    <message>
      <source>y = a·cos(b·(x²+z²))·exp(c·(x²+z²))</source>
      <translation>y = a·cos(b·(x²+z²))·exp(c·(x²+z²))</translation>
    </message>
    <message>
      <source>y = a·sin(b·x)+c·z</source>
      <translation>y = a·sin(b·x)+c·z</translation>
    </message>
    <message>
      <source>y = a·(1-x·z)·sin(1-x·z)</source>
      <translation>y = a·(1-x·z)·sin(1-x·z)</translation>
    </message>
    <message>
      <source>%.2f</source>
      <translation>%.2f</translation>
    </message>
    <message>
      <source>%@</source>
      <translation>%@</translation>
    </message>
  </context>
</TS>
