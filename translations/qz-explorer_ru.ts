<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>Counted</name>
    <message numerus="yes">
        <source>%n device(s)</source>
        <translation>
            <numerusform>%n устройство</numerusform>
            <numerusform>%n устройства</numerusform>
            <numerusform>%n устройств</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n change(s)</source>
        <translation>
            <numerusform>%n изменение</numerusform>
            <numerusform>%n изменения</numerusform>
            <numerusform>%n изменений</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n reading(s)</source>
        <translation>
            <numerusform>%n показание</numerusform>
            <numerusform>%n показания</numerusform>
            <numerusform>%n показаний</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n ping(s)</source>
        <translation>
            <numerusform>%n пинг</numerusform>
            <numerusform>%n пинга</numerusform>
            <numerusform>%n пингов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n write(s)</source>
        <translation>
            <numerusform>%n запись</numerusform>
            <numerusform>%n записи</numerusform>
            <numerusform>%n записей</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n line(s)</source>
        <translation>
            <numerusform>%n строка</numerusform>
            <numerusform>%n строки</numerusform>
            <numerusform>%n строк</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n octet(s)</source>
        <translation>
            <numerusform>%n октет</numerusform>
            <numerusform>%n октета</numerusform>
            <numerusform>%n октетов</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>History recording again</source>
        <translation>История снова записывается</translation>
    </message>
    <message>
        <source>History recording again; %1 older readings were not kept while it was paused</source>
        <translation>История снова записывается; %1 более ранних показаний за время паузы не сохранено</translation>
    </message>
    <message>
        <source>History paused: %1</source>
        <translation>История приостановлена: %1</translation>
    </message>
    <message>
        <source>History paused: %1 cannot be used (%2) nor set aside</source>
        <translation>История приостановлена: %1 нельзя ни использовать (%2), ни отложить</translation>
    </message>
    <message>
        <source>History paused: %1 cannot be used (%2), nor a new one (%3)</source>
        <translation>История приостановлена: %1 нельзя использовать (%2), новый файл тоже (%3)</translation>
    </message>
    <message>
        <source>History: %1 could not be used (%2); kept as %3, recording into a new file</source>
        <translation>История: %1 не удалось использовать (%2); файл сохранён как %3, запись идёт в новый файл</translation>
    </message>
    <message>
        <source>History/%1 must be a number from %2 to %3; %4 is used</source>
        <translation>History/%1 должно быть числом от %2 до %3; используется %4</translation>
    </message>
    <message>
        <source>History/Database must be sqlite, postgresql or off, not &quot;%1&quot;; recording is off</source>
        <translation>History/Database должно быть sqlite, postgresql или off, а не «%1»; запись выключена</translation>
    </message>
    <message>
        <source>History/Name and History/User are needed for postgresql; recording is off</source>
        <translation>Для postgresql нужны History/Name и History/User; запись выключена</translation>
    </message>
    <message>
        <source>History/PasswordFile %1: %2; recording is off</source>
        <translation>History/PasswordFile %1: %2; запись выключена</translation>
    </message>
    <message>
        <source>The history is past its size bound ([History] MaxSize, %1 MB): its readings, pings, writes and events before %2 are removed</source>
        <translation>История превысила свой предел размера ([History] MaxSize, %1 МБ): её показания, пинги, записи и события до %2 удалены</translation>
    </message>
    <message>
        <source>The history is past its size bound ([History] MaxSize, %1 MB): its readings and pings before %2 are removed</source>
        <translation>История превысила свой предел размера ([History] MaxSize, %1 МБ): её показания и пинги до %2 удалены</translation>
    </message>
    <message>
        <source>History: others could read %1; from now on only its owner can</source>
        <translation>История: %1 могли читать другие; теперь его может читать только владелец</translation>
    </message>
</context>
<context>
    <name>Shown</name>
    <message>
        <source>an ICMP socket</source>
        <translation>ICMP-сокет</translation>
    </message>
    <message>
        <source>a raw ICMP socket</source>
        <translation>сырой ICMP-сокет</translation>
    </message>
    <message>
        <source>the ICMP helper</source>
        <translation>службу ICMP системы</translation>
    </message>
    <message>
        <source>the request was called off</source>
        <translation>запрос отменён</translation>
    </message>
    <message>
        <source>wrong privacy password</source>
        <translation>неверный пароль шифрования</translation>
    </message>
    <message>
        <source>unsupported security level</source>
        <translation>уровень защиты не поддерживается</translation>
    </message>
    <message>
        <source>not in time window</source>
        <translation>вне окна времени</translation>
    </message>
    <message>
        <source>unknown user</source>
        <translation>неизвестный пользователь</translation>
    </message>
    <message>
        <source>unknown engine</source>
        <translation>неизвестный engine ID</translation>
    </message>
    <message>
        <source>wrong authentication password</source>
        <translation>неверный пароль аутентификации</translation>
    </message>
    <message>
        <source>the device did not answer</source>
        <translation>устройство не ответило</translation>
    </message>
    <message>
        <source>Interrupted system call.</source>
        <translation>Системный вызов прерван.</translation>
    </message>
    <message>
        <source>Bad file number.</source>
        <translation>Неверный номер файла.</translation>
    </message>
    <message>
        <source>Access denied.</source>
        <translation>Доступ запрещён.</translation>
    </message>
    <message>
        <source>Bad address.</source>
        <translation>Неверный адрес.</translation>
    </message>
    <message>
        <source>Invalid argument.</source>
        <translation>Недопустимый аргумент.</translation>
    </message>
    <message>
        <source>Too many open files.</source>
        <translation>Слишком много открытых файлов.</translation>
    </message>
    <message>
        <source>Operation would block. </source>
        <translation>Операция заблокировала бы вызов. </translation>
    </message>
    <message>
        <source>Operation now in progress.</source>
        <translation>Операция выполняется.</translation>
    </message>
    <message>
        <source>Operation already in progress.</source>
        <translation>Операция уже выполняется.</translation>
    </message>
    <message>
        <source>Socket operation on non-socket.</source>
        <translation>Операция сокета не над сокетом.</translation>
    </message>
    <message>
        <source>Destination address required.</source>
        <translation>Нужен адрес назначения.</translation>
    </message>
    <message>
        <source>Message too long.</source>
        <translation>Сообщение слишком длинное.</translation>
    </message>
    <message>
        <source>Protocol wrong type for socket.</source>
        <translation>Протокол не того типа для сокета.</translation>
    </message>
    <message>
        <source>Bad protocol option.</source>
        <translation>Неверный параметр протокола.</translation>
    </message>
    <message>
        <source>Protocol not supported.</source>
        <translation>Протокол не поддерживается.</translation>
    </message>
    <message>
        <source>Socket type not supported.</source>
        <translation>Тип сокета не поддерживается.</translation>
    </message>
    <message>
        <source>Operation not supported on socket.</source>
        <translation>Операция не поддерживается сокетом.</translation>
    </message>
    <message>
        <source>Protocol family not supported.</source>
        <translation>Семейство протоколов не поддерживается.</translation>
    </message>
    <message>
        <source>Address family not supported by protocol family.</source>
        <translation>Семейство адресов не поддерживается семейством протоколов.</translation>
    </message>
    <message>
        <source>Address already in use.</source>
        <translation>Адрес уже используется.</translation>
    </message>
    <message>
        <source>Cannot assign requested address.</source>
        <translation>Запрошенный адрес назначить нельзя.</translation>
    </message>
    <message>
        <source>Network is down.</source>
        <translation>Сеть не работает.</translation>
    </message>
    <message>
        <source>Network is unreachable.</source>
        <translation>Сеть недоступна.</translation>
    </message>
    <message>
        <source>Net dropped connection or reset.</source>
        <translation>Сеть разорвала соединение при сбросе.</translation>
    </message>
    <message>
        <source>Software caused connection abort.</source>
        <translation>Соединение разорвано программой.</translation>
    </message>
    <message>
        <source>Connection reset by peer.</source>
        <translation>Соединение сброшено другой стороной.</translation>
    </message>
    <message>
        <source>No buffer space available.</source>
        <translation>Нет места в буфере.</translation>
    </message>
    <message>
        <source>Socket is already connected.</source>
        <translation>Сокет уже подключён.</translation>
    </message>
    <message>
        <source>Socket is not connected.</source>
        <translation>Сокет не подключён.</translation>
    </message>
    <message>
        <source>Cannot send or receive after socket is closed.</source>
        <translation>После закрытия сокета отправка и приём невозможны.</translation>
    </message>
    <message>
        <source>Too many references, cannot splice.</source>
        <translation>Слишком много ссылок, соединение невозможно.</translation>
    </message>
    <message>
        <source>Connection timed out.</source>
        <translation>Время ожидания соединения истекло.</translation>
    </message>
    <message>
        <source>Connection refused.</source>
        <translation>В соединении отказано.</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links.</source>
        <translation>Слишком много уровней символических ссылок.</translation>
    </message>
    <message>
        <source>File name too long.</source>
        <translation>Имя файла слишком длинное.</translation>
    </message>
    <message>
        <source>Host is down.</source>
        <translation>Узел не работает.</translation>
    </message>
    <message>
        <source>No route to host.</source>
        <translation>Нет маршрута к узлу.</translation>
    </message>
    <message>
        <source>Directory not empty</source>
        <translation>Каталог не пуст</translation>
    </message>
    <message>
        <source>name</source>
        <translation>имя</translation>
    </message>
    <message>
        <source>location</source>
        <translation>расположение</translation>
    </message>
    <message>
        <source>type</source>
        <translation>тип</translation>
    </message>
    <message>
        <source>firmware</source>
        <translation>ПО</translation>
    </message>
    <message>
        <source>the device answered with no error</source>
        <translation>устройство ответило без ошибки</translation>
    </message>
    <message>
        <source>the device could not answer in one message</source>
        <translation>устройство не смогло ответить одним сообщением</translation>
    </message>
    <message>
        <source>the device refused the value</source>
        <translation>устройство отвергло значение</translation>
    </message>
    <message>
        <source>the device does not let this object be written</source>
        <translation>устройство не даёт записывать этот объект</translation>
    </message>
    <message>
        <source>the device failed to take the value</source>
        <translation>устройству не удалось принять значение</translation>
    </message>
    <message>
        <source>the device does not let this object be reached</source>
        <translation>устройство не даёт доступа к этому объекту</translation>
    </message>
    <message>
        <source>the device takes another type of value here</source>
        <translation>устройство принимает здесь значение другого типа</translation>
    </message>
    <message>
        <source>the device takes a value of another length here</source>
        <translation>устройство принимает здесь значение другой длины</translation>
    </message>
    <message>
        <source>the device could not read the value</source>
        <translation>устройство не смогло прочитать значение</translation>
    </message>
    <message>
        <source>the device does not take this value</source>
        <translation>устройство не принимает это значение</translation>
    </message>
    <message>
        <source>the device cannot make this object</source>
        <translation>устройство не может создать этот объект</translation>
    </message>
    <message>
        <source>the device does not take this value now</source>
        <translation>устройство сейчас не принимает это значение</translation>
    </message>
    <message>
        <source>the device has no room for the value now</source>
        <translation>у устройства сейчас нет места для значения</translation>
    </message>
    <message>
        <source>the device could not keep the value</source>
        <translation>устройство не смогло сохранить значение</translation>
    </message>
    <message>
        <source>the device could not keep the value nor undo it</source>
        <translation>устройство не смогло ни сохранить значение, ни отменить запись</translation>
    </message>
    <message>
        <source>the device&apos;s access rules refuse this</source>
        <translation>правила доступа устройства это запрещают</translation>
    </message>
    <message>
        <source>the device cannot make an object of this name</source>
        <translation>устройство не может создать объект с таким именем</translation>
    </message>
    <message>
        <source>no answer to the write: is the write community right?</source>
        <translation>нет ответа на запись: верно ли сообщество записи?</translation>
    </message>
    <message>
        <source>SNMP/V3Only is set and %1 was not found with an SNMPv3 profile (scan again)</source>
        <translation>задан SNMP/V3Only, а %1 не найдено с профилем SNMPv3 (просканируйте снова)</translation>
    </message>
    <message>
        <source>no answer from %1</source>
        <translation>нет ответа от %1</translation>
    </message>
    <message>
        <source>Socket Error # %1</source>
        <translation>Ошибка сокета № %1</translation>
    </message>
    <message>
        <source>[Console] Terminal is not a terminal type; the console is an xterm</source>
        <translation>[Console] Terminal — не тип терминала; консоль работает как xterm</translation>
    </message>
    <message>
        <source>a name holds no /, [ or ]</source>
        <translation>в имени не может быть /, [ или ]</translation>
    </message>
    <message>
        <source>the secrets file has no Community for it</source>
        <translation>в файле секретов нет для него Community</translation>
    </message>
    <message>
        <source>User must name a user of 1 to 32 characters</source>
        <translation>User должно называть пользователя длиной от 1 до 32 символов</translation>
    </message>
    <message>
        <source>Level must be noAuthNoPriv, authNoPriv or authPriv</source>
        <translation>Level должно быть noAuthNoPriv, authNoPriv или authPriv</translation>
    </message>
    <message>
        <source>Auth must be MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512</source>
        <translation>Auth должно быть MD5, SHA, SHA-224, SHA-256, SHA-384 или SHA-512</translation>
    </message>
    <message>
        <source>Priv must be DES, AES, AES-192, AES-256, AES-192-C or AES-256-C</source>
        <translation>Priv должно быть DES, AES, AES-192, AES-256, AES-192-C или AES-256-C</translation>
    </message>
    <message>
        <source>the secrets file has no AuthPassword of at least 8 characters for it</source>
        <translation>в файле секретов нет для него AuthPassword не короче 8 символов</translation>
    </message>
    <message>
        <source>the secrets file has no PrivPassword of at least 8 characters for it</source>
        <translation>в файле секретов нет для него PrivPassword не короче 8 символов</translation>
    </message>
    <message>
        <source>SNMP/V3Only refuses SNMPv1 and SNMPv2c</source>
        <translation>SNMP/V3Only запрещает SNMPv1 и SNMPv2c</translation>
    </message>
    <message>
        <source>there is no [Profile %1] section</source>
        <translation>нет раздела [Profile %1]</translation>
    </message>
    <message>
        <source>Version=%1 is not 1, 2c or 3</source>
        <translation>Version=%1 — не 1, 2c и не 3</translation>
    </message>
    <message>
        <source>profile %1 is not used: %2</source>
        <translation>профиль %1 не используется: %2</translation>
    </message>
    <message>
        <source>%1 is not a file</source>
        <translation>%1 — не файл</translation>
    </message>
    <message>
        <source>%1: others may read it (chmod 600 it); its secrets are not used</source>
        <translation>%1: его могут читать другие (выполните chmod 600); секреты из него не используются</translation>
    </message>
    <message>
        <source>%1: the key is not &lt;type&gt;/&lt;value caption&gt;</source>
        <translation>%1: ключ не вида &lt;тип&gt;/&lt;подпись величины&gt;</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not low..high</source>
        <translation>%1: «%2» — не вида нижний..верхний</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; — недопустимое целое значение</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; at &quot;%3&quot; (%4)</source>
        <translation>%1 «%2» в «%3» (%4)</translation>
    </message>
    <message>
        <source>New: %1</source>
        <translation>Новое: %1</translation>
    </message>
    <message>
        <source>Missing: %1</source>
        <translation>Пропало: %1</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; -&gt; &quot;%3&quot;</source>
        <translation>%1 «%2» -&gt; «%3»</translation>
    </message>
    <message>
        <source>Changed: %1 %2</source>
        <translation>Изменилось: %1 %2</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>нет ответа</translation>
    </message>
    <message>
        <source>answers again</source>
        <translation>снова отвечает</translation>
    </message>
    <message>
        <source>%1 on</source>
        <translation>%1: авария</translation>
    </message>
    <message>
        <source>%1 off</source>
        <translation>%1: норма</translation>
    </message>
    <message>
        <source>%1 %2 outside %3</source>
        <translation>%1 %2 вне %3</translation>
    </message>
    <message>
        <source>%1 within its limits</source>
        <translation>%1 в своих пределах</translation>
    </message>
    <message>
        <source>described</source>
        <translation>есть описание</translation>
    </message>
    <message>
        <source>no description file</source>
        <translation>нет файла описания</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>норма</translation>
    </message>
    <message>
        <source>alarm</source>
        <translation>авария</translation>
    </message>
    <message>
        <source>Not found: %1</source>
        <translation>Не найдено: %1</translation>
    </message>
    <message>
        <source>not found by the scan of %1</source>
        <translation>не найдено сканированием в %1</translation>
    </message>
    <message>
        <source>not asked</source>
        <translation>не опрашивается</translation>
    </message>
    <message>
        <source>LED state unknown</source>
        <translation>состояние индикатора неизвестно</translation>
    </message>
    <message>
        <source>cannot be asked</source>
        <translation>опрос невозможен</translation>
    </message>
    <message>
        <source>cannot be asked: %1</source>
        <translation>опрос невозможен: %1</translation>
    </message>
    <message>
        <source>%1 state unknown</source>
        <translation>%1: состояние неизвестно</translation>
    </message>
    <message>
        <source>enterpriseSpecific %1 of %2</source>
        <translation>enterpriseSpecific %1 предприятия %2</translation>
    </message>
    <message>
        <source>generic %1</source>
        <translation>generic %1</translation>
    </message>
    <message>
        <source>the object cannot be written or does not exist</source>
        <translation>объект нельзя записать, или его нет</translation>
    </message>
    <message>
        <source>its profile %1 cannot be used: %2</source>
        <translation>его профиль %1 нельзя использовать: %2</translation>
    </message>
    <message>
        <source>it is not in SNMP/Profiles (scan again)</source>
        <translation>его нет в SNMP/Profiles (просканируйте заново)</translation>
    </message>
    <message>
        <source>the device&apos;s SNMPv3 engine has counted its restarts to the end (2147483647): it must be given a new engine ID</source>
        <translation>SNMPv3-движок устройства досчитал свои перезапуски до конца (2147483647): ему нужно дать новый engine ID</translation>
    </message>
    <message>
        <source>the device&apos;s SNMPv3 engine ID is %1 octets long, more than the 32 it may be</source>
        <translation>engine ID SNMPv3-движка устройства длиной %1 октетов, больше допустимых 32</translation>
    </message>
    <message>
        <source>the program has as many sockets open as it may (raise its limit of open files)</source>
        <translation>у программы открыто столько сокетов, сколько ей позволено (поднимите её предел открытых файлов)</translation>
    </message>
    <message>
        <source>no socket to ask the device from (socket error %1)</source>
        <translation>нет сокета, чтобы опросить устройство (ошибка сокета %1)</translation>
    </message>
    <message>
        <source>objects not answered</source>
        <translation>объекты без ответа</translation>
    </message>
    <message>
        <source>needs attention: the device did not answer its objects</source>
        <translation>требует внимания: устройство не ответило на свои объекты</translation>
    </message>
    <message>
        <source>%1 is asked one object per request from now on (%2)</source>
        <translation>%1 теперь опрашивается по одному объекту в запросе (%2)</translation>
    </message>
    <message>
        <source>a list got no answer, a single object did</source>
        <translation>на список ответа нет, на один объект есть</translation>
    </message>
    <message>
        <source>it answered a list with %1</source>
        <translation>на список оно ответило %1</translation>
    </message>
</context>
<context>
    <name>TConsolePage</name>
    <message>
        <source>IP address</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Подключить</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Соединение закрыто</translation>
    </message>
    <message>
        <source>&amp;Log session to file...</source>
        <translation>&amp;Записывать сеанс в файл...</translation>
    </message>
    <message>
        <source>Connecting %1...</source>
        <translation>Подключение к %1...</translation>
    </message>
    <message>
        <source>Telnet: %1</source>
        <translation>Telnet: %1</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Отключить</translation>
    </message>
    <message>
        <source>Telnet connected</source>
        <translation>Telnet подключён</translation>
    </message>
    <message>
        <source>Telnet disconnected</source>
        <translation>Telnet отключён</translation>
    </message>
    <message>
        <source>The session log stopped: %1 (%2)</source>
        <translation>Запись сеанса остановлена: %1 (%2)</translation>
    </message>
    <message>
        <source>Not pasted: %1 characters, more than a paste may hold (%2)</source>
        <translation>Не вставлено: %1 символов, больше, чем вмещает одна вставка (%2)</translation>
    </message>
    <message>
        <source>Log session to file</source>
        <translation>Запись сеанса в файл</translation>
    </message>
    <message>
        <source>Logs (*.log);;All files (*)</source>
        <translation>Журналы (*.log);;Все файлы (*)</translation>
    </message>
    <message>
        <source>The session log could not be opened: %1 (%2)</source>
        <translation>Не удалось открыть файл записи сеанса: %1 (%2)</translation>
    </message>
    <message>
        <source>Logging the Telnet sessions to %1</source>
        <translation>Сеансы Telnet записываются в %1</translation>
    </message>
    <message>
        <source>Disconnected: %1</source>
        <translation>Соединение закрыто: %1</translation>
    </message>
    <message>
        <source>Not connected: %1</source>
        <translation>Не подключено: %1</translation>
    </message>
    <message>
        <source>Telnet to %1: %2</source>
        <translation>Telnet к %1: %2</translation>
    </message>
    <message>
        <source>Not sent: %1</source>
        <translation>Не отправлено: %1</translation>
    </message>
</context>
<context>
    <name>TConsoleScreen</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Копировать</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Выделить &amp;всё</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>Вст&amp;авить</translation>
    </message>
</context>
<context>
    <name>TDeviceListing</name>
    <message>
        <source>The device list %1 cannot be read: %2.</source>
        <translation>Список устройств %1 не удаётся прочитать: %2.</translation>
    </message>
    <message>
        <source>The device list %1 names an address again in %2: each device is kept once, as its first line has it</source>
        <translation>В списке устройств %1 адреса повторяются (%2): каждое устройство оставлено один раз, как в его первой строке</translation>
    </message>
    <message>
        <source>The devices&apos; communities %1 cannot be read (%2): every device is asked with the read community</source>
        <translation>Сообщества устройств %1 не удаётся прочитать (%2): все устройства опрашиваются с сообществом чтения</translation>
    </message>
    <message>
        <source>The devices&apos; profiles %1 cannot be read (%2): scan again to find them with theirs</source>
        <translation>Профили устройств %1 не удаётся прочитать (%2): просканируйте снова, чтобы найти устройства с их профилями</translation>
    </message>
    <message>
        <source>The devices&apos; scan marks %1 cannot be read (%2): the next scan marks them again</source>
        <translation>Не удаётся прочитать отметки сканирования %1 (%2): следующее сканирование отметит устройства заново</translation>
    </message>
    <message>
        <source>The device list %1 holds more than %2 lines: only the first %2 are read.</source>
        <translation>В списке устройств %1 больше %2 строк: прочитаны только первые %2.</translation>
    </message>
    <message>
        <source>The device list could not be written to %1: %2. The file is kept as it was.</source>
        <translation>Не удалось записать список устройств в %1: %2. Файл оставлен как был.</translation>
    </message>
    <message>
        <source>The device list could not be kept as %1: %2. %3 is left as it was.</source>
        <translation>Не удалось сохранить список устройств как %1: %2. %3 оставлен как был.</translation>
    </message>
    <message>
        <source>Not written: %1</source>
        <translation>Не записано: %1</translation>
    </message>
    <message>
        <source>Remove %1 from the device list? It is no longer watched. File &gt; Restore previous device list takes this back.</source>
        <translation>Удалить %1 из списка устройств? Устройство больше не будет под наблюдением. Файл &gt; Восстановить прежний список устройств вернёт его.</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>TDevicePanel</name>
    <message>
        <source> no response</source>
        <translation> нет ответа</translation>
    </message>
    <message>
        <source> SNMP objects </source>
        <translation> Объекты SNMP </translation>
    </message>
    <message>
        <source> Device Control </source>
        <translation> Управление устройством </translation>
    </message>
    <message>
        <source> Device Status </source>
        <translation> Состояние устройства </translation>
    </message>
    <message>
        <source> Measured values </source>
        <translation> Измеряемые величины </translation>
    </message>
    <message>
        <source>File not found -  %1</source>
        <translation>Файл не найден -  %1</translation>
    </message>
    <message>
        <source>%1 holds more than %2 records: only the first %2 are shown</source>
        <translation>В %1 больше %2 записей: показаны только первые %2</translation>
    </message>
    <message>
        <source>No SNMP managed parameters.</source>
        <translation>Параметров, управляемых по SNMP, нет.</translation>
    </message>
    <message>
        <source>Refer to device Web page at </source>
        <translation>См. веб-страницу устройства: </translation>
    </message>
    <message>
        <source>The device sent %1, not a number</source>
        <translation>Устройство прислало %1, а не число</translation>
    </message>
    <message>
        <source>%1 is outside its limits %2 (%3)</source>
        <translation>%1 вне своих пределов %2 (%3)</translation>
    </message>
    <message>
        <source>%1 not written: %2</source>
        <translation>%1 не записано: %2</translation>
    </message>
    <message>
        <source>%1 written, but not read back: no answer from %2</source>
        <translation>%1 записано, но не прочитано обратно: %2 не отвечает</translation>
    </message>
    <message>
        <source>%1: the device holds %2, not %3</source>
        <translation>%1: в устройстве %2, а не %3</translation>
    </message>
    <message>
        <source>%1 set to %2</source>
        <translation>%1: задано %2</translation>
    </message>
    <message>
        <source>%1 hours %2 min.</source>
        <translation>%1 ч %2 мин.</translation>
    </message>
</context>
<context>
    <name>TDeviceSelection</name>
    <message>
        <source>By IP address</source>
        <translation>По IP-адресу</translation>
    </message>
    <message>
        <source>By System Name</source>
        <translation>По имени системы</translation>
    </message>
    <message>
        <source>By System Location</source>
        <translation>По расположению системы</translation>
    </message>
    <message>
        <source>Find device</source>
        <translation>Найти устройство</translation>
    </message>
    <message>
        <source>Type part of an address, name or location; pick the device from the list</source>
        <translation>Введите часть адреса, имени или расположения; выберите устройство из списка</translation>
    </message>
</context>
<context>
    <name>THistoryRecording</name>
    <message>
        <source>History: %1 readings of the last session were not written (the database did not answer when the program ended)</source>
        <translation>История: показания прошлого сеанса (%1) не записаны (база данных не ответила, когда программа завершалась)</translation>
    </message>
    <message>
        <source>The device history is off (History/Database in QZexplorer.conf).</source>
        <translation>История устройств выключена (History/Database в QZexplorer.conf).</translation>
    </message>
</context>
<context>
    <name>THistoryWindow</name>
    <message>
        <source>normal</source>
        <translation>норма</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
    <message>
        <source>alarm</source>
        <translation>авария</translation>
    </message>
    <message>
        <source>yyyy-MM-dd HH:mm:ss</source>
        <translation>dd.MM.yyyy HH:mm:ss</translation>
    </message>
    <message>
        <source>QZ Explorer - History</source>
        <translation>QZ Explorer - История</translation>
    </message>
    <message>
        <source>Last hour</source>
        <translation>Последний час</translation>
    </message>
    <message>
        <source>Last 24 hours</source>
        <translation>Последние 24 часа</translation>
    </message>
    <message>
        <source>Last 7 days</source>
        <translation>Последние 7 дней</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Всё</translation>
    </message>
    <message>
        <source>From - to</source>
        <translation>С - по</translation>
    </message>
    <message>
        <source>yyyy-MM-dd HH:mm</source>
        <translation>dd.MM.yyyy HH:mm</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>Экспорт CSV...</translation>
    </message>
    <message>
        <source>Export PNG...</source>
        <translation>Экспорт PNG...</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>The history cannot be read: %1</source>
        <translation>Историю не удаётся прочитать: %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;%1 to %2</source>
        <translation>&lt;br&gt;с %1 по %2</translation>
    </message>
    <message>
        <source>Ping, ms</source>
        <translation>Пинг, мс</translation>
    </message>
    <message>
        <source>value</source>
        <translation>значение</translation>
    </message>
    <message>
        <source>%1: %2 at %3</source>
        <translation>%1: %2 в %3</translation>
    </message>
    <message>
        <source>Ping time-out</source>
        <translation>Пинг без ответа</translation>
    </message>
    <message>
        <source>Ping: %1 ms at %2</source>
        <translation>Пинг: %1 мс в %2</translation>
    </message>
    <message>
        <source>Writes, renames, traps</source>
        <translation>Записи, переименования, трапы</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 := %2 (%3)</source>
        <translation>%1 := %2 (%3)</translation>
    </message>
    <message>
        <source>%1 := %2 (%3, reads %4)</source>
        <translation>%1 := %2 (%3, читается %4)</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 в %2</translation>
    </message>
    <message>
        <source>%1, %2, %3 from %4 to %5</source>
        <translation>%1, %2, %3 с %4 по %5</translation>
    </message>
    <message>
        <source>Exporting the history to %1...</source>
        <translation>Экспорт истории в %1...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>The export was cancelled; nothing was written</source>
        <translation>Экспорт отменён; ничего не записано</translation>
    </message>
    <message>
        <source>The CSV file could not be written: %1 (%2)</source>
        <translation>Не удалось записать файл CSV: %1 (%2)</translation>
    </message>
    <message>
        <source>%1 rows written to %2</source>
        <translation>Строк записано в %2: %1</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>Экспорт CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Файлы CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export PNG</source>
        <translation>Экспорт PNG</translation>
    </message>
    <message>
        <source>PNG pictures (*.png)</source>
        <translation>Изображения PNG (*.png)</translation>
    </message>
    <message>
        <source>The picture could not be written: %1</source>
        <translation>Не удалось записать изображение: %1</translation>
    </message>
    <message>
        <source>Outside its limits</source>
        <translation>За пределами</translation>
    </message>
    <message>
        <source>%1: %2 at %3, outside %4</source>
        <translation>%1: %2 в %3, за пределами %4</translation>
    </message>
</context>
<context>
    <name>TPingMonitor</name>
    <message>
        <source>Ping</source>
        <translation>Пинг</translation>
    </message>
    <message>
        <source>Pinged through %1</source>
        <translation>Пинг через %1</translation>
    </message>
    <message>
        <source>Time out</source>
        <translation>Нет ответа</translation>
    </message>
    <message>
        <source>&lt; 1 ms</source>
        <translation>&lt; 1 мс</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 мс</translation>
    </message>
    <message>
        <source>Ping needs iputils-ping (/bin/ping) or net.ipv4.ping_group_range to include your group</source>
        <translation>Для пинга нужен iputils-ping (/bin/ping) или ваша группа в net.ipv4.ping_group_range</translation>
    </message>
</context>
<context>
    <name>TProfilesDialog</name>
    <message>
        <source>SNMP profiles</source>
        <translation>Профили SNMP</translation>
    </message>
    <message>
        <source>A scan tries the profiles in this order at each address</source>
        <translation>Сканирование пробует профили по каждому адресу в этом порядке</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Выше</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Ниже</translation>
    </message>
    <message>
        <source>v1 is SNMPv1 with the communities of the Settings page (and [Scan] Communities). Leave it out and no device is asked with SNMPv1.</source>
        <translation>v1 — это SNMPv1 с сообществами со страницы «Настройки» (и [Scan] Communities). Без него ни одно устройство не опрашивается по SNMPv1.</translation>
    </message>
    <message>
        <source>the read community</source>
        <translation>сообщество чтения</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Версия</translation>
    </message>
    <message>
        <source>Read community</source>
        <translation>Пароль чтения</translation>
    </message>
    <message>
        <source>Write community</source>
        <translation>Пароль записи</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Пользователь</translation>
    </message>
    <message>
        <source>Security level</source>
        <translation>Уровень защиты</translation>
    </message>
    <message>
        <source>Authentication</source>
        <translation>Аутентификация</translation>
    </message>
    <message>
        <source>Authentication password</source>
        <translation>Пароль аутентификации</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Шифрование</translation>
    </message>
    <message>
        <source>Privacy password</source>
        <translation>Пароль шифрования</translation>
    </message>
    <message>
        <source>SNMPv3 only: no device is asked with SNMPv1 or SNMPv2c</source>
        <translation>Только SNMPv3: ни одно устройство не опрашивается по SNMPv1 или SNMPv2c</translation>
    </message>
    <message>
        <source>Communities and passwords are kept in the secrets file (%1), which only you may read; never in the settings files.</source>
        <translation>Сообщества и пароли хранятся в файле секретов (%1), который можете читать только вы; в файлах настроек их нет.</translation>
    </message>
    <message>
        <source>a profile&apos;s name is not empty and holds no comma, /, [ or ]</source>
        <translation>имя профиля не может быть пустым и содержать запятую, /, [ или ]</translation>
    </message>
    <message>
        <source>two profiles are named %1</source>
        <translation>два профиля названы %1</translation>
    </message>
</context>
<context>
    <name>TScan</name>
    <message>
        <source>Scheduled rescan skipped: the range %1 to %2 holds %3 addresses</source>
        <translation>Пересканирование по расписанию пропущено: в диапазоне с %1 по %2 адресов: %3</translation>
    </message>
    <message>
        <source>Scheduled rescan could not start: %1</source>
        <translation>Пересканирование по расписанию не запустилось: %1</translation>
    </message>
    <message>
        <source>QZ Explorer: rescan</source>
        <translation>QZ Explorer: пересканирование</translation>
    </message>
    <message>
        <source>Rescan: %1</source>
        <translation>Пересканирование: %1</translation>
    </message>
    <message>
        <source>[Scan] Ranges: &quot;%1&quot; is not a range (FIRST-LAST, an address or a block such as 10.0.4.0/22); it is not scanned</source>
        <translation>[Scan] Ranges: «%1» — не диапазон (ПЕРВЫЙ-ПОСЛЕДНИЙ, адрес или блок вида 10.0.4.0/22); он не сканируется</translation>
    </message>
    <message>
        <source>No address to scan</source>
        <translation>Нет адресов</translation>
    </message>
    <message>
        <source>Nothing was scanned: the range %1 to %2 holds no address. The device list is kept.</source>
        <translation>Ничего не просканировано: в диапазоне с %1 по %2 нет адресов. Список устройств сохранён.</translation>
    </message>
    <message>
        <source>Nothing was scanned: the ranges %1 to %2 and %3 hold no address. The device list is kept.</source>
        <translation>Ничего не просканировано: в диапазонах с %1 по %2 и %3 нет адресов. Список устройств сохранён.</translation>
    </message>
    <message>
        <source>The range %1 to %2 holds %3 addresses. Scan them all?</source>
        <translation>В диапазоне с %1 по %2 адресов: %3. Сканировать все?</translation>
    </message>
    <message>
        <source>The ranges %1 to %2 and %3 hold %4 addresses. Scan them all?</source>
        <translation>В диапазонах с %1 по %2 и %3 адресов: %4. Сканировать все?</translation>
    </message>
    <message>
        <source>Asked %1 of %2, found %3</source>
        <translation>Опрошено %1 из %2, найдено %3</translation>
    </message>
    <message>
        <source>Scan failed</source>
        <translation>Сбой сканирования</translation>
    </message>
    <message>
        <source>The scan could not start: %1 The device list is kept.</source>
        <translation>Сканирование не запустилось: %1 Список устройств сохранён.</translation>
    </message>
    <message>
        <source>Devices found: %1</source>
        <translation>Найдено устройств: %1</translation>
    </message>
    <message>
        <source>The scan found these changes against the previous list:</source>
        <translation>Сканирование нашло такие изменения по сравнению с прежним списком:</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>The previous device list %1 cannot be read: %2.</source>
        <translation>Прежний список устройств %1 не удаётся прочитать: %2.</translation>
    </message>
    <message>
        <source>There is no previous device list to restore.</source>
        <translation>Прежнего списка устройств для восстановления нет.</translation>
    </message>
    <message>
        <source>Replace the device list (%1) with the previous one (%2)? The list shown now becomes the previous one, so this can be taken back.</source>
        <translation>Заменить список устройств (%1) прежним (%2)? Нынешний список станет прежним, так что замену можно отменить.</translation>
    </message>
    <message>
        <source>The previous device list could not be restored: %1.</source>
        <translation>Не удалось восстановить прежний список устройств: %1.</translation>
    </message>
    <message>
        <source>Restored the previous device list: %1.</source>
        <translation>Восстановлен прежний список устройств: %1.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Сканировать</translation>
    </message>
    <message>
        <source>... and %1 more (Copy takes them all)</source>
        <translation>... и ещё %1 (кнопка «Копировать» берёт все)</translation>
    </message>
    <message numerus="yes">
        <source>%n device(s) gone</source>
        <translation>
            <numerusform>%n устройство пропало</numerusform>
            <numerusform>%n устройства пропали</numerusform>
            <numerusform>%n устройств пропали</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n device(s) new</source>
        <translation>
            <numerusform>%n устройство новое</numerusform>
            <numerusform>%n устройства новых</numerusform>
            <numerusform>%n устройств новых</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n new</source>
        <translation>
            <numerusform>%n новое</numerusform>
            <numerusform>%n новых</numerusform>
            <numerusform>%n новых</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n device(s) changed</source>
        <translation>
            <numerusform>%n устройство изменилось</numerusform>
            <numerusform>%n устройства изменились</numerusform>
            <numerusform>%n устройств изменились</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n changed</source>
        <translation>
            <numerusform>%n изменилось</numerusform>
            <numerusform>%n изменились</numerusform>
            <numerusform>%n изменились</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n device(s) not found</source>
        <translation>
            <numerusform>%n устройство не найдено</numerusform>
            <numerusform>%n устройства не найдены</numerusform>
            <numerusform>%n устройств не найдены</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not found</source>
        <translation>
            <numerusform>%n не найдено</numerusform>
            <numerusform>%n не найдены</numerusform>
            <numerusform>%n не найдены</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TSelectedDeviceWork</name>
    <message>
        <source>Device at %1 not responding. Please rescan</source>
        <translation>Устройство %1 не отвечает. Просканируйте заново</translation>
    </message>
    <message>
        <source>Device at %1 cannot be asked: %2</source>
        <translation>Устройство %1 нельзя опросить: %2</translation>
    </message>
    <message>
        <source>Device type at %1 changed. Please rescan</source>
        <translation>Тип устройства %1 изменился. Просканируйте заново</translation>
    </message>
    <message>
        <source>Device at %1 runs &quot;%2&quot;, not its station firmware: it cannot be managed until it does</source>
        <translation>На устройстве %1 работает «%2», а не его станционное ПО: управлять им нельзя, пока это так</translation>
    </message>
    <message>
        <source>answering again</source>
        <translation>снова отвечает</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>нет ответа</translation>
    </message>
    <message>
        <source>no answer from %1 since %2</source>
        <translation>%1 не отвечает с %2</translation>
    </message>
</context>
<context>
    <name>TSettingsFiles</name>
    <message>
        <source>The settings %1 cannot be read: %2. The program uses its defaults.</source>
        <translation>Настройки %1 не удаётся прочитать: %2. Программа использует значения по умолчанию.</translation>
    </message>
    <message>
        <source>The settings %1 are not read whole: they hold more than %2 lines, or a line longer than %3 bytes, and what lies beyond is not used. The program changes only its own keys in the file.</source>
        <translation>Настройки %1 прочитаны не целиком: в них больше %2 строк или строка длиннее %3 байт, и то, что дальше, не используется. Программа изменяет в файле только свои ключи.</translation>
    </message>
    <message>
        <source>The settings %1 could not be written: %2</source>
        <translation>Не удалось записать настройки %1: %2</translation>
    </message>
</context>
<context>
    <name>TSettingsPage</name>
    <message>
        <source> System configuration </source>
        <translation> Настройка системы </translation>
    </message>
    <message>
        <source> Auto </source>
        <translation> Авто </translation>
    </message>
    <message>
        <source>Start IP</source>
        <translation>От IP</translation>
    </message>
    <message>
        <source>Stop IP</source>
        <translation>До IP</translation>
    </message>
    <message>
        <source>Scan on startup</source>
        <translation>Сканировать при запуске</translation>
    </message>
    <message>
        <source>&lt;b&gt;No devices are listed yet.&lt;/b&gt;&lt;ol style=&quot;margin-left: 12px; -qt-list-indent: 0;&quot;&gt;&lt;li&gt;Set &lt;b&gt;Start IP&lt;/b&gt; and &lt;b&gt;Stop IP&lt;/b&gt; to the addresses your devices use.&lt;/li&gt;&lt;li&gt;Check the communities under SNMP settings.&lt;/li&gt;&lt;li&gt;Click &lt;b&gt;Scan&lt;/b&gt;: the devices found fill the lists above, and the first one is shown.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation>&lt;b&gt;В списке пока нет устройств.&lt;/b&gt;&lt;ol style=&quot;margin-left: 12px; -qt-list-indent: 0;&quot;&gt;&lt;li&gt;Задайте в полях &lt;b&gt;От IP&lt;/b&gt; и &lt;b&gt;До IP&lt;/b&gt; адреса ваших устройств.&lt;/li&gt;&lt;li&gt;Проверьте пароли чтения и записи в группе «Настройки SNMP».&lt;/li&gt;&lt;li&gt;Нажмите &lt;b&gt;Сканировать&lt;/b&gt;: найденные устройства попадут в списки вверху, и будет показано первое.&lt;/li&gt;&lt;/ol&gt;</translation>
    </message>
    <message>
        <source> SNMP settings </source>
        <translation> Настройки SNMP </translation>
    </message>
    <message>
        <source>Read community</source>
        <translation>Пароль чтения</translation>
    </message>
    <message>
        <source>Write community</source>
        <translation>Пароль записи</translation>
    </message>
    <message>
        <source>Time out, ms    </source>
        <translation>Тайм-аут, мс    </translation>
    </message>
    <message>
        <source>Retry count      </source>
        <translation>Повторов         </translation>
    </message>
    <message>
        <source> Miscellaneous </source>
        <translation> Разное </translation>
    </message>
    <message>
        <source>Ping devices</source>
        <translation>Пинг устройств</translation>
    </message>
    <message>
        <source>Ping time out, ms</source>
        <translation>Тайм-аут, мс</translation>
    </message>
    <message>
        <source>How names, locations and communities that are not UTF-8 are shown and typed</source>
        <translation>Как показываются и вводятся имена, расположения и сообщества не в UTF-8</translation>
    </message>
    <message>
        <source>Device text code page</source>
        <translation>Кодировка текстов устройств</translation>
    </message>
    <message>
        <source>The credential profiles a scan tries at each address, in order</source>
        <translation>Профили учётных данных, которые сканирование по порядку пробует по каждому адресу</translation>
    </message>
    <message>
        <source>SNMP profiles</source>
        <translation>Профили SNMP</translation>
    </message>
    <message>
        <source>Edit...</source>
        <translation>Изменить...</translation>
    </message>
    <message>
        <source>As the system</source>
        <translation>Как в системе</translation>
    </message>
    <message>
        <source>The language of the window&apos;s texts; it changes at the next start</source>
        <translation>Язык текстов окна; меняется при следующем запуске</translation>
    </message>
    <message>
        <source>Interface language</source>
        <translation>Язык интерфейса</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>%1 (SNMPv3 only)</source>
        <translation>%1 (только SNMPv3)</translation>
    </message>
    <message>
        <source>%1; put it right before editing the profiles</source>
        <translation>%1; исправьте это, прежде чем менять профили</translation>
    </message>
    <message>
        <source>The profiles&apos; secrets could not be written to %1: %2</source>
        <translation>Не удалось записать секреты профилей в %1: %2</translation>
    </message>
    <message>
        <source>%1 is not valid IP address !</source>
        <translation>%1 — недопустимый IP-адрес!</translation>
    </message>
    <message>
        <source>The interface language changes at the next start</source>
        <translation>Язык интерфейса сменится при следующем запуске</translation>
    </message>
    <message>
        <source>+ %1 more</source>
        <translation>+ ещё %1</translation>
    </message>
    <message>
        <source>Scanned too ([Scan] Ranges of %1): %2</source>
        <translation>Сканируются также ([Scan] Ranges в %1): %2</translation>
    </message>
</context>
<context>
    <name>TSystemGroup</name>
    <message>
        <source>Not sent: Enter writes to the device</source>
        <translation>Не отправлено: Enter записывает в устройство</translation>
    </message>
    <message>
        <source>%1 on the device is &quot;%2&quot;, listed as &quot;%3&quot;: the list follows</source>
        <translation>%1 на устройстве — «%2», в списке — «%3»: список исправлен</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot;</source>
        <translation>%1 «%2»</translation>
    </message>
    <message>
        <source>%1 was not sent: discarded</source>
        <translation>%1 не отправлено: отброшено</translation>
    </message>
    <message>
        <source>%1 not written: the device&apos;s text (%2 octets) is longer than the box holds</source>
        <translation>%1 не записано: текст устройства (%2 октетов) длиннее, чем вмещает поле</translation>
    </message>
    <message>
        <source>%1 not written: %2</source>
        <translation>%1 не записано: %2</translation>
    </message>
    <message>
        <source>%1 written: %2</source>
        <translation>%1 записано: %2</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>The working folder %1 cannot be used.</source>
        <translation>Рабочую папку %1 использовать нельзя.</translation>
    </message>
</context>
<context>
    <name>qz::app::TAlertDelivery</name>
    <message>
        <source>mail</source>
        <translation>письмо</translation>
    </message>
    <message>
        <source>webhook call</source>
        <translation>вызов веб-хука</translation>
    </message>
    <message>
        <source>Route program %1 %2</source>
        <translation>Программа маршрута %1 %2</translation>
    </message>
    <message>
        <source>Route %1 is gone from the settings: %2 not sent</source>
        <translation>Маршрута %1 больше нет в настройках: %2 не отправлено</translation>
    </message>
    <message>
        <source>Route %1: its program cannot keep up; changes beyond 64 waiting are not passed to it</source>
        <translation>Маршрут %1: его программа не успевает; изменения сверх 64 ожидающих ей не передаются</translation>
    </message>
    <message>
        <source>Route %1: more than %2 deliveries wait; the oldest is not sent</source>
        <translation>Маршрут %1: ждут отправки более %2 доставок; самая старая не отправляется</translation>
    </message>
    <message>
        <source>Route %1: %2 delivered (%3)</source>
        <translation>Маршрут %1: доставлено: %2 (%3)</translation>
    </message>
    <message>
        <source>Route %1: %2 of %3 not delivered in a day (%4); given up</source>
        <translation>Маршрут %1: не доставлено за сутки: %2, %3 (%4); попытки прекращены</translation>
    </message>
    <message>
        <source>Route %1: %2 not delivered (%3); it is tried again, for up to a day</source>
        <translation>Маршрут %1: не доставлено: %2 (%3); попытки повторяются в течение суток</translation>
    </message>
</context>
<context>
    <name>qz::app::TDesktopNotifier</name>
    <message>
        <source>Desktop notifications are not available (%1): the Fleet window and the tray icon still show every change</source>
        <translation>Уведомления рабочего стола недоступны (%1): окно «Парк» и значок в трее по-прежнему показывают каждое изменение</translation>
    </message>
    <message>
        <source>Desktop notifications are not available (no notification service, no tray): the Fleet window and the events list still show every change</source>
        <translation>Уведомления рабочего стола недоступны (нет службы уведомлений и трея): окно «Парк» и список событий по-прежнему показывают каждое изменение</translation>
    </message>
</context>
<context>
    <name>qz::app::TEventsWindow</name>
    <message>
        <source>QZ Explorer - Events</source>
        <translation>QZ Explorer - События</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Событие</translation>
    </message>
    <message>
        <source>yyyy-MM-dd HH:mm:ss</source>
        <translation>dd.MM.yyyy HH:mm:ss</translation>
    </message>
    <message numerus="yes">
        <source>(%n time(s))</source>
        <translation>
            <numerusform>(%n раз)</numerusform>
            <numerusform>(%n раза)</numerusform>
            <numerusform>(%n раз)</numerusform>
        </translation>
    </message>
    <message>
        <source>In grey: earlier sessions, kept in the history, from %1</source>
        <translation>Серым — прежние сеансы, сохранённые в истории, с %1</translation>
    </message>
</context>
<context>
    <name>qz::app::TFleetTableModel</name>
    <message>
        <source>yyyy-MM-dd HH:mm</source>
        <extracomment>The date and time a device last answered, when not today (QDateTime&apos;s format).</extracomment>
        <translation>dd.MM.yyyy HH:mm</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Адрес</translation>
    </message>
    <message>
        <source>sysName</source>
        <translation>sysName</translation>
    </message>
    <message>
        <source>sysLocation</source>
        <translation>sysLocation</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Alarms</source>
        <translation>Аварии</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Величины</translation>
    </message>
    <message>
        <source>Last answer</source>
        <translation>Последний ответ</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Пинг</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>ожидание</translation>
    </message>
    <message>
        <source>no answer since %1</source>
        <translation>нет ответа с %1</translation>
    </message>
    <message>
        <source>%1 (acknowledged)</source>
        <translation>%1 (квитировано)</translation>
    </message>
    <message>
        <source>timeout</source>
        <translation>нет ответа</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 мс</translation>
    </message>
    <message>
        <source>SNMP profile</source>
        <translation>Профиль SNMP</translation>
    </message>
    <message>
        <source>not asked</source>
        <translation>не опрашивается</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Метки</translation>
    </message>
    <message>
        <source>%1 (maintenance until %2)</source>
        <translation>%1 (обслуживание до %2)</translation>
    </message>
</context>
<context>
    <name>qz::app::TFleetTray</name>
    <message>
        <source>QZ Explorer fleet: %1</source>
        <translation>Парк QZ Explorer: %1</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>... и ещё %1</translation>
    </message>
    <message numerus="yes">
        <source>%n device(s) need attention</source>
        <translation>
            <numerusform>%n устройство требует внимания</numerusform>
            <numerusform>%n устройства требуют внимания</numerusform>
            <numerusform>%n устройств требуют внимания</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n device(s) changed</source>
        <translation>
            <numerusform>%n устройство изменилось</numerusform>
            <numerusform>%n устройства изменились</numerusform>
            <numerusform>%n устройств изменились</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>qz::app::TFleetWatch</name>
    <message>
        <source>%1 (QZexplorer.conf): this limit is not used</source>
        <translation>%1 (QZexplorer.conf): этот предел не используется</translation>
    </message>
    <message>
        <source>Fleet: no socket to poll from (%1)</source>
        <translation>Парк: нет сокета для опроса (%1)</translation>
    </message>
    <message>
        <source>Fleet: %1</source>
        <translation>Парк: %1</translation>
    </message>
    <message>
        <source>Fleet: %1 acknowledged</source>
        <translation>Парк: «%1» квитировано</translation>
    </message>
    <message>
        <source>Fleet: OnChange cannot keep up; changes beyond 64 waiting are not passed to it</source>
        <translation>Парк: OnChange не успевает; изменения сверх 64 ожидающих ему не передаются</translation>
    </message>
    <message>
        <source>Fleet: OnChange %1 %2</source>
        <translation>Парк: OnChange %1 %2</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <extracomment>A number of devices and the state they are in: &quot;2 alarm&quot;, &quot;35 normal&quot;.</extracomment>
        <translation>%2: %1</translation>
    </message>
    <message>
        <source>none polled yet</source>
        <translation>ещё не опрошены</translation>
    </message>
    <message>
        <source>Fleet: %1 when first polled</source>
        <translation>Парк: %1 при первом опросе</translation>
    </message>
    <message>
        <source>%1 (QZexplorer.conf)</source>
        <translation>%1 (QZexplorer.conf)</translation>
    </message>
    <message>
        <source>Fleet: %1 when first polled (maintenance)</source>
        <translation>Парк: %1 при первом опросе (обслуживание)</translation>
    </message>
    <message>
        <source>Fleet: %1 (maintenance)</source>
        <translation>Парк: %1 (обслуживание)</translation>
    </message>
    <message>
        <source>%1 after maintenance</source>
        <translation>%1 после обслуживания</translation>
    </message>
</context>
<context>
    <name>qz::app::TFleetWindow</name>
    <message>
        <source>QZ Explorer - Fleet</source>
        <translation>QZ Explorer - Парк</translation>
    </message>
    <message>
        <source>Only devices needing &amp;attention</source>
        <translation>Только требующие &amp;внимания</translation>
    </message>
    <message>
        <source>&amp;Watch the fleet</source>
        <translation>&amp;Следить за парком</translation>
    </message>
    <message>
        <source>Polls every listed device in the background and tells of each change</source>
        <translation>Опрашивает в фоне каждое устройство списка и сообщает о каждом изменении</translation>
    </message>
    <message>
        <source>&amp;Poll now</source>
        <translation>&amp;Опросить сейчас</translation>
    </message>
    <message>
        <source>&amp;Acknowledge</source>
        <translation>&amp;Квитировать</translation>
    </message>
    <message>
        <source>&amp;Select in the main window</source>
        <translation>&amp;Выбрать в главном окне</translation>
    </message>
    <message>
        <source>%1. Not watching: only the selected device is read.</source>
        <translation>%1. Слежение выключено: читается только выбранное устройство.</translation>
    </message>
    <message>
        <source>&amp;Remove from list...</source>
        <translation>&amp;Удалить из списка...</translation>
    </message>
    <message numerus="yes">
        <source>%n need(s) attention</source>
        <translation>
            <numerusform>%n требует внимания</numerusform>
            <numerusform>%n требуют внимания</numerusform>
            <numerusform>%n требуют внимания</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2; %3</source>
        <translation>%1: %2; %3</translation>
    </message>
    <message>
        <source>Filter: address, name, location, type, tag</source>
        <translation>Фильтр: адрес, имя, расположение, тип, метка</translation>
    </message>
    <message>
        <source>&amp;Maintenance</source>
        <translation>&amp;Обслуживание</translation>
    </message>
    <message>
        <source>For &amp;1 hour</source>
        <translation>На &amp;1 час</translation>
    </message>
    <message>
        <source>For &amp;4 hours</source>
        <translation>На &amp;4 часа</translation>
    </message>
    <message>
        <source>&amp;Until...</source>
        <translation>&amp;До...</translation>
    </message>
    <message>
        <source>Maintenance until</source>
        <translation>Обслуживание до</translation>
    </message>
</context>
<context>
    <name>qz::app::TInventoryExport</name>
    <message>
        <source>Export device list</source>
        <translation>Экспорт списка устройств</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;JSON files (*.json)</source>
        <translation>Файлы CSV (*.csv);;Файлы JSON (*.json)</translation>
    </message>
    <message>
        <source>Device list exported: %1 to %2</source>
        <translation>Список устройств экспортирован: %1 в %2</translation>
    </message>
    <message>
        <source>The device list could not be exported to %1: %2</source>
        <translation>Не удалось экспортировать список устройств в %1: %2</translation>
    </message>
    <message>
        <source>Device list copied as a table: %1</source>
        <translation>Список устройств скопирован таблицей: %1</translation>
    </message>
    <message>
        <source>Asking %1 for the device list...</source>
        <translation>Список устройств: опрос (%1)...</translation>
    </message>
    <message>
        <source>; %1 did not answer</source>
        <translation>; не ответили: %1</translation>
    </message>
</context>
<context>
    <name>qz::app::TProgramRunner</name>
    <message>
        <source>ran longer than %1 s and was stopped</source>
        <translation>работала дольше %1 с и была остановлена</translation>
    </message>
    <message>
        <source>ended abnormally</source>
        <translation>завершилась аварийно</translation>
    </message>
    <message>
        <source>ended with exit code %1</source>
        <translation>завершилась с кодом %1</translation>
    </message>
    <message>
        <source>did not start: %1</source>
        <translation>не запустилась: %1</translation>
    </message>
</context>
<context>
    <name>qz::app::TTrapListener</name>
    <message>
        <source>Traps: no port to listen on (UDP 162: %1; UDP %2: %3)</source>
        <translation>Трапы: нет порта для приёма (UDP 162: %1; UDP %2: %3)</translation>
    </message>
    <message>
        <source>Traps: listening on UDP %1, not 162 (%2); the manual&apos;s &quot;Receiving traps&quot; says how to receive on 162</source>
        <translation>Трапы: приём на UDP %1, а не 162 (%2); как принимать на 162, сказано в разделе руководства «Приём трапов»</translation>
    </message>
    <message>
        <source>Trap %1 (SNMPv%2%3)%4</source>
        <translation>Трап %1 (SNMPv%2%3)%4</translation>
    </message>
    <message>
        <source> inform</source>
        <translation> inform</translation>
    </message>
    <message>
        <source>%1 (unknown)</source>
        <translation>%1 (неизвестно)</translation>
    </message>
    <message>
        <source>%1 - from a device not in the list</source>
        <translation>%1 - от устройства не из списка</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>... и ещё %1</translation>
    </message>
    <message>
        <source>Trap with a community not accepted ([Traps] Communities of %1): from this address they are counted, not listed</source>
        <translation>Трап с непринятым community ([Traps] Communities в %1): трапы с этого адреса считаются, но не показываются</translation>
    </message>
    <message>
        <source> (%1 cut)</source>
        <translation> (обрезано: %1)</translation>
    </message>
    <message>
        <source>it is bound only at the program&apos;s start: restart it</source>
        <translation>он занимается только при запуске программы: перезапустите её</translation>
    </message>
</context>
<context>
    <name>qz::app::TfrmMain</name>
    <message>
        <source> Select device </source>
        <translation> Выбор устройства </translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>Управление</translation>
    </message>
    <message>
        <source>Telnet</source>
        <translation>Telnet</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source> Device info </source>
        <translation> Об устройстве </translation>
    </message>
    <message>
        <source>Device type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Firmware vers.</source>
        <translation>Версия ПО</translation>
    </message>
    <message>
        <source>SN</source>
        <translation>S/N</translation>
    </message>
    <message>
        <source>LAN interface </source>
        <translation>Порт LAN </translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Restore previous device list</source>
        <translation>&amp;Восстановить прежний список устройств</translation>
    </message>
    <message>
        <source>&amp;Export device list...</source>
        <translation>&amp;Экспорт списка устройств...</translation>
    </message>
    <message>
        <source>&amp;Copy device list as table</source>
        <translation>&amp;Копировать список устройств таблицей</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>&amp;Refresh now</source>
        <translation>&amp;Обновить сейчас</translation>
    </message>
    <message>
        <source>&amp;History</source>
        <translation>&amp;История</translation>
    </message>
    <message>
        <source>&amp;Events</source>
        <translation>&amp;События</translation>
    </message>
    <message>
        <source>&amp;Fleet</source>
        <translation>&amp;Парк</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>&amp;Russian</source>
        <translation>Руководство на &amp;русском</translation>
    </message>
    <message>
        <source>&amp;English</source>
        <translation>Руководство на &amp;английском</translation>
    </message>
    <message>
        <source>&amp;About QZ Explorer</source>
        <translation>&amp;О программе QZ Explorer</translation>
    </message>
    <message>
        <source>The help file %1 is not there.</source>
        <translation>Файла справки %1 нет.</translation>
    </message>
    <message>
        <source>No browser or viewer could be started to open %1</source>
        <translation>Не удалось запустить браузер или просмотрщик, чтобы открыть %1</translation>
    </message>
    <message>
        <source>About QZ Explorer</source>
        <translation>О программе QZ Explorer</translation>
    </message>
    <message>
        <source>&lt;b&gt;QZ Explorer %1.%2.%3&lt;/b&gt;&lt;p&gt;Finds, watches and sets up the maker&apos;s SNMP devices.&lt;/p&gt;&lt;p&gt;Licence: proprietary; see the copyright file that came with the program.&lt;/p&gt;&lt;p&gt;Settings, device list and history: %4&lt;br&gt;Device description files: %5&lt;/p&gt;</source>
        <translation>&lt;b&gt;QZ Explorer %1.%2.%3&lt;/b&gt;&lt;p&gt;Находит SNMP-устройства производителя, следит за ними и настраивает их.&lt;/p&gt;&lt;p&gt;Лицензия: проприетарная; см. файл copyright, поставляемый с программой.&lt;/p&gt;&lt;p&gt;Настройки, список устройств и история: %4&lt;br&gt;Файлы описания устройств: %5&lt;/p&gt;</translation>
    </message>
    <message>
        <source>state Scan</source>
        <translation>состояние: сканирование</translation>
    </message>
    <message>
        <source>state Refresh data</source>
        <translation>состояние: обновление данных</translation>
    </message>
    <message>
        <source>state Idle</source>
        <translation>состояние: ожидание</translation>
    </message>
    <message>
        <source>state Halted</source>
        <translation>состояние: остановлено</translation>
    </message>
    <message>
        <source>Re&amp;move device from list...</source>
        <translation>У&amp;далить устройство из списка...</translation>
    </message>
    <message>
        <source>%1 was not sent to the device. Exit and discard it?</source>
        <translation>%1 не отправлено на устройство. Выйти и отбросить?</translation>
    </message>
    <message>
        <source>state Fill data</source>
        <translation>состояние: заполнение данных</translation>
    </message>
</context>
</TS>
