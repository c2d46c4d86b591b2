object Form1: TForm1
  Left = 199
  Top = 181
  Cursor = crCross
  BorderStyle = bsNone
  Caption = 'Nocturo001'
  ClientHeight = 485
  ClientWidth = 648
  Color = clBlack
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  WindowState = wsMaximized
  OnActivate = FormActivate
  OnClose = FormClose
  OnMouseDown = FormMouseDown
  OnMouseMove = FormMouseMove
  OnResize = FormResize
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 544
    Top = 40
    Width = 48
    Height = 13
    Caption = '曾經年輕'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clLime
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentFont = False
  end
  object Image1: TImage
    Left = 0
    Top = 32
    Width = 257
    Height = 217
    Picture.Data = picture TJPEGImage 'Picture1.jpg'
    Stretch = True
  end
  object Image2: TImage
    Left = 256
    Top = 200
    Width = 257
    Height = 217
    Picture.Data = picture TJPEGImage 'Picture2.jpg'
    Stretch = True
  end
  object Image3: TImage
    Left = 0
    Top = 368
    Width = 257
    Height = 217
    Picture.Data = picture TJPEGImage 'Picture3.jpg'
    Stretch = True
  end
  object PaintBox1: TPaintBox
    Left = 0
    Top = 0
    Width = 217
    Height = 169
    OnMouseDown = PaintBox1MouseDown
    OnMouseMove = PaintBox1MouseMove
    OnPaint = PaintBox1Paint
  end
  object Panel1: TPanel
    Left = 0
    Top = 456
    Width = 449
    Height = 25
    BevelOuter = bvNone
    Caption = '...按下滑鼠左鍵即可結束...'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clSilver
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentColor = True
    ParentFont = False
    TabOrder = 0
  end
  object Timer1: TTimer
    Interval = 200
    OnTimer = Timer1Timer
    Left = 368
    Top = 24
  end
end
